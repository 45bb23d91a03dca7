/*
 * Checks a list model that is given a row count and a function instead of the texts themselves.
 * The function is recorded or backed by a small string list, to show when it is called and with
 * which rows, and what the model answers outside its range or once cleared.
 */
#include "Shared/ViewModels/Items/TextListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::ViewModels::Items::TextListModel;

// A list of a hundred thousand rows makes no text until a view asks for a row, and then that row's alone.
TEST(TextListModel, MakesARowsTextOnlyWhenItIsAskedFor)
{
    TextListModel list;
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    std::vector<qsizetype> made;
    // The function notes each row it is called for, so the vector shows which texts were made and
    // in what order.
    list.setTexts(100000, [&made](qsizetype row) {
        made.push_back(row);
        return QStringLiteral("tag %1").arg(row);
    });
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(list.rowCount(), 100000);
    EXPECT_TRUE(made.empty()) << "texts made before any was asked for";
    EXPECT_EQ(list.data(list.index(41999)).toString(), QStringLiteral("tag 41999"));
    EXPECT_EQ(list.data(list.index(7), Qt::EditRole).toString(), QStringLiteral("tag 7"));
    // Exactly the two rows asked for, in the order of asking; their neighbours were not made.
    EXPECT_EQ(made, (std::vector<qsizetype>{41999, 7}));
    EXPECT_FALSE(list.data(list.index(7), Qt::DecorationRole).isValid());
    // The last row is 99999, so 100000 is one past the end.
    EXPECT_FALSE(list.data(list.index(100000)).isValid());
    EXPECT_TRUE(list.text(-1).isNull());
    EXPECT_EQ(list.roleNames().value(Qt::DisplayRole), QByteArray("display"));
}

TEST(TextListModel, EveryTextComesBackInOrderAndAClearEmptiesIt)
{
    TextListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    // The empty last text checks that such a row is still counted and returned.
    const QStringList texts{QStringLiteral("artist:foo"), QStringLiteral("group:bar"), QString()};
    // The function holds its own copy of the texts, as the model calls it after setTexts() has
    // returned.
    list.setTexts(texts.size(), [texts](qsizetype row) { return texts.at(row); });
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.stringList(), texts);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    list.clear();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.stringList().isEmpty());
    // Rows with no text to make them from are none.
    list.setTexts(5, {});
    EXPECT_EQ(list.rowCount(), 0);
}

} // namespace
} // namespace Tavrel::Testing
