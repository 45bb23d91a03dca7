#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Services/ICustomTab.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace Tavrel::Ui::Views::Controls {

// The base of every tab of the host page. The tabs service creates a tab by its kind (a shared_ptr) and keeps it
// while it is open; the tab view shows `header` in the strip and loads `view` as the content, handing it the tab.
// The content may contribute an item to the strip (`customTabControl`, kept by the content view), which the host
// page shows in the strip while the tab is current.
//
// UI thread.
class ModernTab : public QObject, public Tavrel::Shared::Services::ICustomTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")
    Q_PROPERTY(QObject *customTabControl READ customTabControl WRITE setCustomTabControl NOTIFY
                   customTabControlChanged)
    Q_PROPERTY(QString customTabId READ customTabId NOTIFY customTabIdChanged)
    Q_PROPERTY(QString header READ header NOTIFY headerChanged)
    // Shown after the header and never cut, however long the header is (an archive's reading position).
    Q_PROPERTY(QString headerDetail READ headerDetail NOTIFY headerChanged)
    // The strip's tooltip over the tab (the whole of a header that may be cut); empty for none.
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY toolTipChanged)
    Q_PROPERTY(Tavrel::Shared::Models::Tab tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QUrl view READ view CONSTANT)
    Q_PROPERTY(bool isDisposed READ isDisposed NOTIFY disposed)
    // The strip offers no close button (nor a middle click) for a tab that is not closable.
    Q_PROPERTY(bool closable READ closable CONSTANT)
    // The glyph shown before the header in the strip; 0 for none.
    Q_PROPERTY(int iconGlyph READ iconGlyph NOTIFY iconGlyphChanged)

public:
    using GoBackHandler = std::function<bool()>;

    explicit ModernTab(QObject *parent = nullptr);
    ~ModernTab() override;

    // The content's QML file, a file of the module; its root has a `tab` property that receives this object.
    [[nodiscard]] virtual QUrl view() const = 0;

    // Null once the item's owner (the content view) has gone.
    [[nodiscard]] QObject *customTabControl() const override { return m_customTabControl; }
    void setCustomTabControl(QObject *control) override;
    [[nodiscard]] QString customTabId() const override { return m_customTabId; }
    [[nodiscard]] QString header() const { return m_header; }
    [[nodiscard]] QString headerDetail() const { return m_headerDetail; }
    [[nodiscard]] QString toolTip() const { return m_toolTip; }
    [[nodiscard]] Shared::Models::Tab tab() const { return m_tab; }
    void setTab(Shared::Models::Tab tab) override;

    // A state that holds the tab's kind alone; tabs that restore more override it.
    [[nodiscard]] std::shared_ptr<Shared::Models::TabState> getTabState() const override;
    // Asks every GoBack handler in the order they were added; the last one's answer counts, false without any.
    bool backRequested() override;
    void addGoBack(GoBackHandler handler);
    void requestRedraw() override;
    // Emits disposed() once, which unloads the content view while the tab still exists. Overrides end their
    // own subscriptions and timers, then call this.
    void dispose() override;
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] virtual bool closable() const { return true; }
    [[nodiscard]] virtual int iconGlyph() const { return 0; }

Q_SIGNALS:
    void customTabControlChanged();
    void customTabIdChanged();
    void headerChanged();
    void toolTipChanged();
    void iconGlyphChanged();
    void tabChanged();
    void disposed();

protected:
    void setCustomTabId(const QString &id);
    void setHeader(const QString &header, const QString &detail = {});
    void setToolTip(const QString &toolTip);

private:
    QPointer<QObject> m_customTabControl;
    QString m_customTabId;
    QString m_header;
    QString m_headerDetail;
    QString m_toolTip;
    Shared::Models::Tab m_tab = Shared::Models::Tab::Archives;
    std::vector<GoBackHandler> m_goBack;
    bool m_disposed = false;
};

} // namespace Tavrel::Ui::Views::Controls
