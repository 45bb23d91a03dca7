#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// One entry of a page stack's breadcrumb: the title it shows, the page it opens (the page's QML file, whose
// root is a ModernBasePage) and what that page receives on arrival. Pages declare one as the `tag` of the row
// that opens it. Two entries are the same entry when they open the same page, whatever their titles say.
class ModernPageTabItem : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QUrl page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QVariant parameter READ parameter WRITE setParameter NOTIFY parameterChanged)

public:
    explicit ModernPageTabItem(QObject *parent = nullptr);
    ModernPageTabItem(QString title, QUrl page, QVariant parameter = {}, QObject *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QUrl page() const { return m_page; }
    void setPage(const QUrl &page);
    [[nodiscard]] QVariant parameter() const { return m_parameter; }
    void setParameter(const QVariant &parameter);

    // False for anything that is not an entry.
    Q_INVOKABLE bool equals(const QObject *other) const;

Q_SIGNALS:
    void titleChanged();
    void pageChanged();
    void parameterChanged();

private:
    QString m_title;
    QUrl m_page;
    QVariant m_parameter;
};

[[nodiscard]] size_t qHash(const ModernPageTabItem &item, size_t seed = 0);

} // namespace Tavrel::Ui::Views::Controls
