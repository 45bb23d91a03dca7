/*
 * Presents a counted run of texts that a function produces by row, keeping the function rather
 * than the texts, so each read calls it again.
 */
#include "Shared/ViewModels/Items/TextListModel.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Tavrel::Shared::ViewModels::Items {

void TextListModel::setTexts(qsizetype count, Text text)
{
    // A count of -3 gives no rows and 3,000,000,000 gives 2,147,483,647; without a function there
    // are none, whatever the count.
    beginResetModel();
    // A view counts its rows in an int.
    m_count = text ? std::clamp<qsizetype>(count, 0, std::numeric_limits<int>::max()) : 0;
    // With no rows the function is let go, along with anything it captured.
    m_text = m_count > 0 ? std::move(text) : Text();
    endResetModel();
}

void TextListModel::clear()
{
    setTexts(0, {});
}

QString TextListModel::text(qsizetype row) const
{
    // The range check also keeps an empty function from being called, as setTexts() sets the count
    // to 0 for one.
    return row >= 0 && row < m_count ? m_text(row) : QString();
}

QStringList TextListModel::stringList() const
{
    QStringList texts;
    texts.reserve(m_count);
    for (qsizetype row = 0; row < m_count; ++row)
        texts.append(m_text(row));
    return texts;
}

int TextListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_count);
}

QVariant TextListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return text(index.row());
}

} // namespace Tavrel::Shared::ViewModels::Items
