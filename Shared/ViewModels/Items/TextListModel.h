#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <functional>

namespace Tavrel::Shared::ViewModels::Items {

// A list of texts for a view, each made when the view asks for its row. A list of a hundred thousand rows of
// which a popup shows a dozen costs their count and the dozen, not a hundred thousand strings made up front.
// Each row is its text in the display (and edit) role. UI thread.
class TextListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The text of a row, from 0 to the count less one.
    using Text = std::function<QString(qsizetype row)>;

    using QAbstractListModel::QAbstractListModel;

    // The rows from now on: `count` of them, each `text(row)`. Resets the model.
    void setTexts(qsizetype count, Text text);
    void clear();

    [[nodiscard]] qsizetype count() const { return m_count; }
    [[nodiscard]] QString text(qsizetype row) const;
    // Every row's text, made now.
    [[nodiscard]] QStringList stringList() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    qsizetype m_count = 0;
    Text m_text;
};

} // namespace Tavrel::Shared::ViewModels::Items
