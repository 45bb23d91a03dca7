/*
 * Carries a breadcrumb entry's values with change signals, and bases both equality and hashing on
 * the page URL alone.
 */
#include "Ui/Views/Controls/ModernPageTabItem.h"

#include <QHash>

#include <utility>

namespace Tavrel::Ui::Views::Controls {

ModernPageTabItem::ModernPageTabItem(QObject *parent) : QObject(parent) {}

ModernPageTabItem::ModernPageTabItem(QString title, QUrl page, QVariant parameter, QObject *parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_page(std::move(page))
    , m_parameter(std::move(parameter))
{
}

void ModernPageTabItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void ModernPageTabItem::setPage(const QUrl &page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void ModernPageTabItem::setParameter(const QVariant &parameter)
{
    if (m_parameter == parameter)
        return;
    m_parameter = parameter;
    Q_EMIT parameterChanged();
}

bool ModernPageTabItem::equals(const QObject *other) const
{
    // The cast gives null for a null pointer as well as for another class, so both compare as
    // different.
    const auto *item = qobject_cast<const ModernPageTabItem *>(other);
    return item && item->m_page == m_page;
}

size_t qHash(const ModernPageTabItem &item, size_t seed)
{
    // Must use the same field as equals(). Two entries titled "One" and "Two" with the same page
    // are equal, so with one seed they have to hash alike; mixing in the title would break that.
    return qHash(item.page(), seed);
}

} // namespace Tavrel::Ui::Views::Controls
