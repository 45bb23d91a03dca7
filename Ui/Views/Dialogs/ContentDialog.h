#pragma once

#include "Shared/Services/IDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Tavrel::Ui::Views::Dialogs {

// A modal dialog with a title, up to three buttons and a content view: the logic that the platform service
// shows, one at a time. showAsync() puts the QML view (a ContentDialogView whose `dialog` property receives
// this object) over the window and completes when the view reports the button with done(). An empty button
// text shows no such button.
class ContentDialog : public QObject, public virtual Shared::Services::IDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString primaryButtonText READ primaryButtonText WRITE setPrimaryButtonText NOTIFY buttonsChanged)
    Q_PROPERTY(QString secondaryButtonText READ secondaryButtonText WRITE setSecondaryButtonText NOTIFY buttonsChanged)
    Q_PROPERTY(QString closeButtonText READ closeButtonText WRITE setCloseButtonText NOTIFY buttonsChanged)
    Q_PROPERTY(bool primaryButtonEnabled READ primaryButtonEnabled WRITE setPrimaryButtonEnabled NOTIFY
                   primaryButtonEnabledChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)

public:
    explicit ContentDialog(QObject *parent = nullptr);
    ~ContentDialog() override;

    // The dialog's QML view, a file of the module.
    [[nodiscard]] virtual QUrl view() const;

    // Shows the view over the window (a QQuickWindow) and answers with the button that closed it: Primary,
    // Secondary, or None for the close button, Escape and any other way out. A window without a QML engine
    // shows nothing and answers None.
    QCoro::Task<Shared::Models::IDialogResult> showAsync(QObject *topLevel) override;

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString primaryButtonText() const { return m_primaryButtonText; }
    void setPrimaryButtonText(const QString &text);
    [[nodiscard]] QString secondaryButtonText() const { return m_secondaryButtonText; }
    void setSecondaryButtonText(const QString &text);
    [[nodiscard]] QString closeButtonText() const { return m_closeButtonText; }
    void setCloseButtonText(const QString &text);
    [[nodiscard]] bool primaryButtonEnabled() const { return m_primaryButtonEnabled; }
    void setPrimaryButtonEnabled(bool enabled);
    [[nodiscard]] bool showing() const { return m_view != nullptr; }

    // Called by the view when it closes; the first answer counts.
    Q_INVOKABLE void done(int result);

    // The view shown, while showAsync() runs (tests drive it).
    [[nodiscard]] QObject *viewObject() const { return m_view; }

Q_SIGNALS:
    void titleChanged();
    void buttonsChanged();
    void primaryButtonEnabledChanged();
    void showingChanged();
    void finished(int result);

protected:
    // A hook for the dialogs that act on a button before they close (the view calls done() after it).
    virtual void aboutToClose(Shared::Models::IDialogResult result);

private:
    QString m_title;
    QString m_primaryButtonText;
    QString m_secondaryButtonText;
    QString m_closeButtonText;
    bool m_primaryButtonEnabled = true;
    QPointer<QObject> m_view;
    std::optional<int> m_result;
};

} // namespace Tavrel::Ui::Views::Dialogs
