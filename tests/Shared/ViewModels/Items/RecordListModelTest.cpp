/*
 * Runs one set of checks over five list models, so that they keep the same behaviour for adding,
 * removing, finding and clearing rows. Each row type pairs a model with a make() that builds
 * distinct records, and the typed test uses nothing else of them. A separate test pins the role
 * numbers and names that each model gives its views.
 */
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/Tankoubon.h"
#include "Shared/ViewModels/ImagePageSetListModel.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Shared/ViewModels/Items/CategoryListModel.h"
#include "Shared/ViewModels/Items/RecordListModel.h"
#include "Shared/ViewModels/ReaderImageSetListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

using namespace Tavrel::Shared;
using ViewModels::ImagePageSet;
using ViewModels::ImagePageSetListModel;
using ViewModels::ReaderImageSet;
using ViewModels::ReaderImageSetListModel;
using ViewModels::Items::ArchiveListModel;
using ViewModels::Items::CategoryListModel;
using ViewModels::Items::RecordListModel;

namespace {

// Each list with a way to make its n-th record, told apart from every other.
template<typename TModel, typename TRecord, QString TRecord::*Id>
struct IdRows
{
    using Model = TModel;
    // The id member is a template argument, so one maker serves record types whose id fields have
    // different names. The other fields keep their defaults, and make(2) differs from make(3) by
    // id alone.
    static TRecord make(int n)
    {
        TRecord record;
        record.*Id = QString::number(n);
        return record;
    }
};

using ArchiveRows = IdRows<ArchiveListModel, Models::Main::Archive, &Models::Main::Archive::arcid>;
using CategoryRows = IdRows<CategoryListModel, Models::Main::Category, &Models::Main::Category::id>;
using TankoubonRows = IdRows<RecordListModel<Models::Main::Tankoubon>, Models::Main::Tankoubon,
                             &Models::Main::Tankoubon::id>;

struct PageRows
{
    using Model = ImagePageSetListModel;
    // The id is "a" for all rows, as for pages of one archive, so the records differ only in image
    // and page.
    static ImagePageSet make(int n) { return {QStringLiteral("a"), QStringLiteral("/p/%1").arg(n), n}; }
};

struct SpreadRows
{
    using Model = ReaderImageSetListModel;
    // Both the image path and the page come from n, so equal numbers give equal spreads, as the
    // comparisons in the test need.
    static ReaderImageSet make(int n)
    {
        ReaderImageSet spread;
        spread.leftImage = QStringLiteral("/p/%1").arg(n);
        spread.page = n;
        return spread;
    }
};

template<typename Rows>
class RecordListShapeTest : public ::testing::Test
{
};

using Shapes = ::testing::Types<ArchiveRows, CategoryRows, PageRows, SpreadRows, TankoubonRows>;
TYPED_TEST_SUITE(RecordListShapeTest, Shapes);

} // namespace

// Every list keeps its rows, its count and the views' picture of both in step, whatever the change.
TYPED_TEST(RecordListShapeTest, ChangesKeepRowsCountAndViewsInStep)
{
    typename TypeParam::Model model;
    // Listens to the model's signals and aborts the run at the first one that does not fit the
    // rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The reader's list takes only whole builds; the rest goes through the shared shape.
    auto &list = static_cast<RecordListModel<decltype(TypeParam::make(0))> &>(model);
    QSignalSpy count(&model, &ViewModels::Items::RecordListModelBase::countChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    list.appendAll({TypeParam::make(1), TypeParam::make(2), TypeParam::make(3)});
    // An empty append must raise neither signal; the counts of 2 below come from the other two
    // appends.
    list.appendAll({});
    list.append(TypeParam::make(4));
    ASSERT_EQ(model.count(), 4);
    ASSERT_EQ(inserted.count(), 2);
    // Argument 2 of rowsInserted is the last row, so three records went in as the single range 0
    // to 2 rather than one at a time.
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_EQ(count.count(), 2);
    EXPECT_EQ(list.indexOf(TypeParam::make(3)), 2);
    EXPECT_EQ(list.at(3), TypeParam::make(4));
    // With four rows the valid indexes are 0 to 3, so 4 is the first one past the end.
    EXPECT_THROW((void)list.at(4), std::out_of_range);
    EXPECT_THROW((void)list.at(-1), std::out_of_range);

    // Rows and records not in the list change nothing.
    list.removeAt(-1);
    list.removeAt(4);
    EXPECT_FALSE(list.remove(TypeParam::make(9)));
    EXPECT_EQ(count.count(), 2);

    // From 1, 2, 3, 4 this leaves 1, 3, 4, and removing row 0 then leaves 3, 4. Each removal
    // announces the count once, which takes the signals from 2 to 4.
    EXPECT_TRUE(list.remove(TypeParam::make(2)));
    list.removeAt(0);
    EXPECT_EQ(list.records(), (QList{TypeParam::make(3), TypeParam::make(4)}));
    EXPECT_EQ(count.count(), 4);

    list.clear();
    // Clearing an empty list is silent, so the two clears add one signal, from 4 to 5.
    list.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(count.count(), 5);
    // The list is empty, so index(0) is an invalid index and data() has to cope with it.
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
}

// The names the views bind are a contract with the QML side: each list keeps its own, exactly.
TEST(RecordListModelTest, EachListKeepsTheRoleNamesItsViewsBind)
{
    using Names = std::map<int, QByteArray>;
    // Copies the roles into an ordered map, which compares whole: a missing, extra, renamed or
    // renumbered role fails the test.
    const auto names = [](const QAbstractItemModel &model) {
        Names result;
        const QHash<int, QByteArray> roles = model.roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            result.emplace(it.key(), it.value());
        return result;
    };
    const int user = Qt::UserRole;
    // Each entry builds its model only when called and gives back just the names, so no model
    // outlives its call.
    const std::map<std::string, std::function<Names()>> made{
        {"archives", [&] { return names(ArchiveListModel()); }},
        {"categories", [&] { return names(CategoryListModel()); }},
        {"pages", [&] { return names(ImagePageSetListModel()); }},
        {"spreads", [&] { return names(ReaderImageSetListModel()); }},
        {"plain", [&] { return names(TankoubonRows::Model()); }},
    };
    // The numbers are part of the contract as well: inserting a role in the middle moves those
    // after it and fails here.
    const std::map<std::string, Names> expected{
        {"archives",
         {{user + 1, "arcid"},
          {user + 2, "title"},
          {user + 3, "tags"},
          {user + 4, "tagsClean"},
          {user + 5, "isNew"},
          {user + 6, "pageCount"},
          {user + 7, "progress"},
          {user + 8, "extension"},
          {user + 9, "isTank"},
          {user + 10, "archive"}}},
        {"categories",
         {{user + 1, "id"}, {user + 2, "name"}, {user + 3, "pinned"}, {user + 4, "selected"}, {user + 5, "pending"}}},
        {"pages", {{user + 1, "id"}, {user + 2, "image"}, {user + 3, "page"}}},
        {"spreads",
         {{user + 1, "leftImage"},
          {user + 2, "rightImage"},
          {user + 3, "width"},
          {user + 4, "height"},
          {user + 5, "page"},
          {user + 6, "twoPages"}}},
        {"plain", {{Qt::DisplayRole, "display"}, {user + 1, "record"}}},
    };
    // The expected names are looked up with at(), so a list without an entry of its own throws
    // instead of passing unnoticed.
    for (const auto &[list, make] : made)
        EXPECT_EQ(make(), expected.at(list)) << list;
}
