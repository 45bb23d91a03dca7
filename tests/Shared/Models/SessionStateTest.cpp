/*
 * Checks how the open tabs of a session become JSON and how they are read back. One sample session
 * is compared with its exact text and then sent through a full round trip, so a change to the
 * written form and a change to the reader show up in different tests. The other reading tests use
 * hand-written JSON unlike that text: other member order and letter case, absent members, bad
 * discriminators and null elements. A parse error in decode fails the test but still yields an
 * empty state, so the size assertions after it have to stop a test before it indexes a tab.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/AppState.h"
#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/IdTabState.h"
#include "Shared/Models/SearchTabState.h"

#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models;
namespace Json = Tavrel::Shared::Json;

namespace {

// The mix lets the writer prove that it tells the types apart: the plain state has no $type,
// IdTabState is 0, ArchiveTabState 1 and SearchTabState 2. The second archive tab has neither page
// nor neighbours, which shows that these are written as null and [] instead of being left out.
AppState session()
{
    AppState state;
    state.tabs.append(std::make_shared<TabState>(Tab::Archives));
    state.tabs.append(std::make_shared<ArchiveTabState>(QStringLiteral("a1"), 4, true,
                                                        QStringList{QStringLiteral("a0"), QStringLiteral("a2")}));
    state.tabs.append(std::make_shared<SearchTabState>(SearchState(QStringLiteral("artist:x"), 2, true, false,
                                                                   QStringLiteral("title"), Order::Descending,
                                                                   QStringLiteral("SET_1"))));
    state.tabs.append(std::make_shared<IdTabState>(Tab::ArchiveEdit, QStringLiteral("e1")));
    state.tabs.append(std::make_shared<ArchiveTabState>(QStringLiteral("a3"), std::nullopt, false, QStringList()));
    return state;
}

AppState decode(const QByteArray &json)
{
    auto result = Json::read<AppState>(json);
    // EXPECT is needed here: a fatal ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(result.ok()) << result.error().toStdString();
    return result.ok() ? result.take() : AppState();
}

} // namespace

TEST(SessionStateTest, WritesTheDiscriminatorFirst)
{
    // The comparison is of exact bytes, so member order counts. $type leads, then come the members
    // of the derived type, then id, then tab: for the first archive tab that is page, wasOpen,
    // next, id, tab.
    EXPECT_EQ(Json::write(session()),
              QByteArray(R"({"tabs":[{"tab":"Archives"},)"
                         R"({"$type":1,"page":4,"wasOpen":true,"next":["a0","a2"],"id":"a1","tab":"Archive"},)"
                         R"({"$type":2,"search":{"query":"artist:x","page":2,"new":true,"untagged":false,)"
                         R"("sortBy":"title","orderBy":"Descending","category":"SET_1"},"tab":"SearchResults"},)"
                         R"({"$type":0,"id":"e1","tab":"ArchiveEdit"},)"
                         R"({"$type":1,"page":null,"wasOpen":false,"next":[],"id":"a3","tab":"Archive"}]})"));
}

TEST(SessionStateTest, RoundTripGivesEachTabItsTypeBack)
{
    const AppState state = decode(Json::write(session()));
    ASSERT_EQ(state.tabs.size(), 5);
    // typeid looks at the object behind the pointer and matches the exact type. A dynamic cast to
    // TabState would succeed for the derived states too and prove nothing.
    EXPECT_EQ(typeid(*state.tabs[0]), typeid(TabState));
    EXPECT_EQ(state.tabs[0]->tab, Tab::Archives);

    // The cast gives a null pointer when the tab came back as another type, hence the assertion
    // before the first member is read.
    const auto archive = std::dynamic_pointer_cast<ArchiveTabState>(state.tabs[1]);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->id, QStringLiteral("a1"));
    EXPECT_EQ(archive->page, 4);
    EXPECT_TRUE(archive->wasOpen);
    EXPECT_EQ(archive->next, (QStringList{QStringLiteral("a0"), QStringLiteral("a2")}));

    const auto search = std::dynamic_pointer_cast<SearchTabState>(state.tabs[2]);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->search, SearchState(QStringLiteral("artist:x"), 2, true, false, QStringLiteral("title"),
                                          Order::Descending, QStringLiteral("SET_1")));

    EXPECT_EQ(typeid(*state.tabs[3]), typeid(IdTabState));
    EXPECT_EQ(state.tabs[3]->tab, Tab::ArchiveEdit);
    EXPECT_FALSE(std::static_pointer_cast<ArchiveTabState>(state.tabs[4])->page.has_value());
}

TEST(SessionStateTest, TheDiscriminatorIsFoundAnywhereInTheObject)
{
    // The type cannot be chosen from the first member alone: $type stands last in the first object
    // and in the middle of the other two, after members that belong to the derived type. The third
    // object also shows that member names and enum names match whatever their letter case.
    const AppState state = decode(R"({"tabs": [
        {"id": "x", "tab": "Archive", "page": 2, "$type": 1},
        {"search": {"query": "q", "orderBy": "descending"}, "$type": 2, "tab": "SearchResults"},
        {"TAB": "ARCHIVEEDIT", "$type": 0, "ID": "y"}]})");
    ASSERT_EQ(state.tabs.size(), 3);
    const auto archive = std::dynamic_pointer_cast<ArchiveTabState>(state.tabs[0]);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->page, 2);
    const auto search = std::dynamic_pointer_cast<SearchTabState>(state.tabs[1]);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->search.orderBy, Order::Descending);
    const auto edit = std::dynamic_pointer_cast<IdTabState>(state.tabs[2]);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->tab, Tab::ArchiveEdit);
    EXPECT_EQ(edit->id, QStringLiteral("y"));
}

TEST(SessionStateTest, MissingMembersKeepWhatTheConstructorsSet)
{
    // With no tab member the kind comes from the constructor of the chosen type: $type 1 gives
    // Archive and $type 2 gives SearchResults. An empty object becomes a plain state on Archives.
    const AppState state = decode(R"({"tabs": [{"$type": 1, "id": "x"}, {"$type": 2}, {"tab": "Archive"}, {}]})");
    ASSERT_EQ(state.tabs.size(), 4);
    EXPECT_EQ(state.tabs[0]->tab, Tab::Archive);
    EXPECT_EQ(state.tabs[1]->tab, Tab::SearchResults);
    // Without a discriminator an archive tab is a plain tab state: it counts as a kind but restores nothing.
    EXPECT_EQ(typeid(*state.tabs[2]), typeid(TabState));
    EXPECT_EQ(state.tabs[2]->tab, Tab::Archive);
    EXPECT_EQ(state.tabs[3]->tab, Tab::Archives);
    EXPECT_TRUE(decode(R"({})").tabs.isEmpty());
}

TEST(SessionStateTest, AnUnknownOrMalformedDiscriminatorMakesTheFileUnreadable)
{
    // The number must be a known integer, given once: 3 and -1 are unknown, "1" is a string, and
    // 1.0 is refused although its value equals 1. The later entries fail for other reasons, such
    // as an unknown tab name or a list element that is no object.
    for (const char *json : {R"({"tabs": [{"$type": 3, "tab": "Archive"}]})", R"({"tabs": [{"$type": -1}]})",
                             R"({"tabs": [{"$type": "1", "id": "x"}]})", R"({"tabs": [{"$type": 1.0}]})",
                             R"({"tabs": [{"$type": null}]})", R"({"tabs": [{"$type": 1, "$type": 1}]})",
                             R"({"tabs": [{"tab": "NoSuchTab"}]})", R"({"tabs": [5]})", R"({"tabs": {}})",
                             R"({"tabs": [{"$type": 1, "page": "first"}]})"}) {
        SCOPED_TRACE(json);
        auto result = Json::read<AppState>(QByteArrayView(json));
        EXPECT_TRUE(result.failed());
        // Only the start of the path is compared, because the errors arise at different depths,
        // from tabs itself down to the page of one element.
        EXPECT_TRUE(result.error().startsWith(QStringLiteral("$.tabs"))) << result.error().toStdString();
    }
    // A null element is kept as no state; the session service decides what to do with it.
    const AppState withNull = decode(R"({"tabs": [null]})");
    ASSERT_EQ(withNull.tabs.size(), 1);
    EXPECT_FALSE(withNull.tabs[0]);
}

TEST(SessionStateTest, ATabStateOfAnUnlistedTypeCannotBeWritten)
{
    // Custom has no discriminator of its own. Writing it as a plain TabState would lose its type
    // without notice, so the whole write has to fail.
    struct Custom : TabState
    {
    };
    AppState state;
    state.tabs.append(std::make_shared<Custom>());
    EXPECT_TRUE(Json::tryWrite(state).failed());
}
