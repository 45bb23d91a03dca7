/*
 * Checks how the archive editor turns its comma-separated tags text into a list of items and back.
 * Loading a text splits, sorts and colours the tags and puts one add item at the end; clicks and
 * typed edits then change the list, and buildTags() joins it into text again. The stored text and
 * the list agree right after a load and may drift apart after clicks, so the tests look at both.
 * The editor gets null services, which limits the tests to work that needs none.
 */
#include "Shared/Models/EditableTag.h"
#include "Shared/ViewModels/ArchiveEditViewModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Shared::Models::EditableTag;
using Shared::ViewModels::ArchiveEditViewModel;

// The tag items and texts need no server: an editor without services.
class ArchiveEditTags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_editor = std::make_unique<ArchiveEditViewModel>(nullptr, nullptr, nullptr);
        // The tester follows the model's signals and aborts the run if a change breaks the item
        // model contract, so the tests below check row insertions and removals without saying so.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_editor->tagsListModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // The marker keeps the add item apart from a tag whose text is still empty, which appears as
    // an empty string.
    [[nodiscard]] QStringList itemTexts() const
    {
        QStringList texts;
        for (const EditableTag &tag : m_editor->tagsList().records())
            texts << (tag.isAdd() ? QStringLiteral("<add>") : tag.tag);
        return texts;
    }

    std::unique_ptr<ArchiveEditViewModel> m_editor;
    // Declared after the editor so that it is destroyed first, while the model it watches still
    // exists.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

struct TagsCase
{
    const char *input;
    QStringList items;
    // Expected both as the stored text and as the text rebuilt from the items, which must agree
    // straight after a load.
    const char *joined;
};

// In the " ,," case the text splits into one blank part and two empty ones. The blank part becomes
// an empty item, the empty ones are dropped, and the joined text is empty.
TEST_F(ArchiveEditTags, TagsTextBecomesSortedItemsEndingWithTheAddItem)
{
    const TagsCase cases[] = {
        // Namespaced first, each group in order of the trimmed text; an empty part between commas is dropped.
        {"series:b, a, artist:c,, d",
         {QStringLiteral("artist:c"), QStringLiteral("series:b"), QStringLiteral("a"), QStringLiteral("d"),
          QStringLiteral("<add>")},
         "artist:c, series:b, a, d"},
        // A blank part stays as an empty item, first among the plain ones; the joined text leaves it out at the end.
        {"b, , a", {QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("<add>")}, "a, b"},
        {"", {QStringLiteral("<add>")}, ""},
        {" ,,", {QString(), QStringLiteral("<add>")}, ""},
        // Equal texts keep their order.
        {"x,  x, artist:y", {QStringLiteral("artist:y"), QStringLiteral("x"), QStringLiteral("x"),
                             QStringLiteral("<add>")}, "artist:y, x, x"},
    };
    for (const TagsCase &c : cases) {
        SCOPED_TRACE(c.input);
        m_editor->reloadTagsList(QString::fromUtf8(c.input));
        EXPECT_EQ(itemTexts(), c.items);
        EXPECT_EQ(m_editor->tags(), QString::fromUtf8(c.joined));
        EXPECT_EQ(m_editor->buildTags(), QString::fromUtf8(c.joined));
    }
}

TEST_F(ArchiveEditTags, ColoursFollowTheNamespaceAnywhereInTheText)
{
    // A rule looks for its namespace with the colon, in any letter case and at any position. That
    // is why "female:artist:x" gets a colour and the bare word "artist" gets none.
    const struct
    {
        const char *tag;
        const char *color;
    } cases[] = {
        {"artist:x", "#22a7f0"},
        {"female:artist:x", "#22a7f0"},
        {"ARTIST:Loud", "#22a7f0"},
        {"series:s", "#d2527f"},
        {"parody:p", "#d2527f"},
        {"circle:c", "#36d7b7"},
        {"group:g", "#36d7b7"},
        // The first rule wins.
        {"group:artist:both", "#22a7f0"},
        {"artist", ""},
        {"other:x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        const EditableTag coloured = ArchiveEditViewModel::colorTag(EditableTag::plain(QString::fromUtf8(c.tag)));
        EXPECT_EQ(coloured.color, QString::fromUtf8(c.color));
    }
    EditableTag add = EditableTag::add();
    // This text would match the artist rule on a plain tag, so an empty colour shows that the
    // item's kind is checked before its text.
    add.tag = QStringLiteral("artist:never");
    EXPECT_TRUE(ArchiveEditViewModel::colorTag(add).color.isEmpty());

    // Loading colours the items by itself. The namespaced tag sorts first, so it is row 0 and the
    // plain one row 1.
    m_editor->reloadTagsList(QStringLiteral("artist:a, plain"));
    EXPECT_EQ(m_editor->tagsList().records().at(0).color, QStringLiteral("#22a7f0"));
    EXPECT_TRUE(m_editor->tagsList().records().at(1).color.isEmpty());
}

TEST_F(ArchiveEditTags, TheAddItemEqualsNothingNotEvenItself)
{
    const EditableTag add = EditableTag::add();
    EXPECT_FALSE(add == add);
    EXPECT_FALSE(add == EditableTag::plain(QString()));
    // Equality looks at the text and not at whether a tag is plain or proposed by a plug-in. The
    // click command relies on this to spot a proposed tag that is already in the list.
    EXPECT_TRUE(EditableTag::plain(QStringLiteral("a")) == EditableTag::plugin(QStringLiteral("a")));
    // Equality respects letter case, unlike the colour rules.
    EXPECT_FALSE(EditableTag::plain(QStringLiteral("a")) == EditableTag::plain(QStringLiteral("A")));

    m_editor->reloadTagsList(QStringLiteral("a"));
    // Since the add item is unequal even to itself, a search can't find it and a removal by value
    // can't take it out of the list.
    EXPECT_EQ(m_editor->tagsList().indexOf(add), -1);
    EXPECT_FALSE(m_editor->tagsList().remove(add));
    EXPECT_EQ(itemTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("<add>")}));
}

TEST_F(ArchiveEditTags, ClickingItemsAddsAdoptsAndRemoves)
{
    m_editor->reloadTagsList(QStringLiteral("artist:a, b"));
    // Created after the load, so that the change of text made by the load is not counted.
    QSignalSpy tagsText(m_editor.get(), &ArchiveEditViewModel::tagsChanged);

    // Clicking the add item puts an empty tag in front of it and keeps the add item last, so it
    // can be clicked again.
    m_editor->tagCommand(EditableTag::add());
    EXPECT_EQ(itemTexts(),
              (QStringList{QStringLiteral("artist:a"), QStringLiteral("b"), QString(), QStringLiteral("<add>")}));
    EXPECT_TRUE(m_editor->tagsList().records().at(2).color.isEmpty());

    // A proposed tag already there (same text) adds nothing; a new one comes in coloured, before the add item.
    m_editor->tagCommand(EditableTag::plugin(QStringLiteral("b")));
    m_editor->tagCommand(EditableTag::plugin(QStringLiteral("series:new")));
    EXPECT_EQ(itemTexts(), (QStringList{QStringLiteral("artist:a"), QStringLiteral("b"), QString(),
                                        QStringLiteral("series:new"), QStringLiteral("<add>")}));
    const EditableTag adopted = m_editor->tagsList().records().at(3);
    // An adopted tag turns into a plain one, so a later click on it removes it like any other tag.
    EXPECT_EQ(adopted.kind, EditableTag::Kind::Plain);
    EXPECT_EQ(adopted.color, QStringLiteral("#d2527f"));

    // A click on a plain tag removes the item with the same text, though the tag passed in is a
    // fresh object. The empty value on the next line changes nothing.
    m_editor->tagCommand(EditableTag::plain(QStringLiteral("b")));
    m_editor->handleTagCommand(std::nullopt);
    EXPECT_EQ(itemTexts(), (QStringList{QStringLiteral("artist:a"), QString(), QStringLiteral("series:new"),
                                        QStringLiteral("<add>")}));
    // The list is what is saved; the text follows it only when it is rebuilt.
    EXPECT_EQ(m_editor->buildTags(), QStringLiteral("artist:a, , series:new"));
    EXPECT_EQ(tagsText.count(), 0);
}

TEST_F(ArchiveEditTags, ATagTypedIntoAnItemIsWhatIsSaved)
{
    m_editor->reloadTagsList(QStringLiteral("a"));
    // The list is now "a", an empty tag and the add item, in rows 0, 1 and 2, which the indexes
    // below rely on.
    m_editor->tagCommand(EditableTag::add());
    auto *model = m_editor->tagsListModel();
    // Roles are looked up by name, so the test does not depend on their numbers.
    const int tagRole = model->roleNames().key(QByteArrayLiteral("tag"));
    // A plain model index stays good only while rows keep their places; nothing is inserted or
    // removed before its last use.
    const QModelIndex typed = model->index(1, 0);
    ASSERT_TRUE(typed.data(tagRole).toString().isEmpty());
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(model->setData(typed, QStringLiteral("parody:x"), tagRole));
    // Writing the same text again still reports success but sends no signal, hence the single
    // change counted below.
    EXPECT_TRUE(model->setData(typed, QStringLiteral("parody:x"), tagRole));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_editor->buildTags(), QStringLiteral("a, parody:x"));

    // The add item has no text of its own to edit.
    const QModelIndex add = model->index(2, 0);
    EXPECT_FALSE(model->flags(add).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(typed).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model->setData(add, QStringLiteral("y"), tagRole));
    EXPECT_EQ(itemTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("parody:x"), QStringLiteral("<add>")}));
}

TEST_F(ArchiveEditTags, ClearingLeavesOnlyTheAddItem)
{
    m_editor->reloadTagsList(QStringLiteral("a, b"));
    m_editor->clearTagsCommand();
    EXPECT_EQ(itemTexts(), QStringList{QStringLiteral("<add>")});
    EXPECT_TRUE(m_editor->tags().isEmpty());
    // A click on the add item of the cleared list still lands before it.
    m_editor->tagCommand(EditableTag::add());
    // The click made a new empty tag in row 0, ahead of the add item, so the list works as it did
    // before it was cleared.
    EXPECT_EQ(itemTexts(), (QStringList{QString(), QStringLiteral("<add>")}));
}

TEST_F(ArchiveEditTags, RowsShowTextColourAndKind)
{
    m_editor->reloadTagsList(QStringLiteral("artist:a"));
    auto *model = m_editor->tagsListModel();
    const QHash<int, QByteArray> roles = model->roleNames();
    const int tagRole = roles.key(QByteArrayLiteral("tag"));
    const int colorRole = roles.key(QByteArrayLiteral("color"));
    const int kindRole = roles.key(QByteArrayLiteral("kind"));
    const int recordRole = roles.key(QByteArrayLiteral("record"));
    // One tag and the add item, which is a row of the model like the others.
    ASSERT_EQ(model->rowCount(), 2);

    const QModelIndex first = model->index(0, 0);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("artist:a"));
    EXPECT_EQ(first.data(tagRole).toString(), QStringLiteral("artist:a"));
    EXPECT_EQ(first.data(colorRole).toString(), QStringLiteral("#22a7f0"));
    EXPECT_EQ(first.data(kindRole).value<EditableTag::Kind>(), EditableTag::Kind::Plain);
    // A view can tell the add item by its kind alone, without looking at its text or its position.
    EXPECT_EQ(model->index(1, 0).data(kindRole).value<EditableTag::Kind>(), EditableTag::Kind::Add);

    // The record a delegate hands back to the click command is the item itself.
    m_editor->tagCommand(first.data(recordRole).value<EditableTag>());
    EXPECT_EQ(itemTexts(), QStringList{QStringLiteral("<add>")});
}

TEST_F(ArchiveEditTags, SettersNotifyOnlyRealChanges)
{
    QSignalSpy title(m_editor.get(), &ArchiveEditViewModel::titleChanged);
    QSignalSpy summary(m_editor.get(), &ArchiveEditViewModel::summaryChanged);
    QSignalSpy tags(m_editor.get(), &ArchiveEditViewModel::tagsChanged);
    QSignalSpy argument(m_editor.get(), &ArchiveEditViewModel::pluginArgumentChanged);
    QSignalSpy textMode(m_editor.get(), &ArchiveEditViewModel::useTextTagsChanged);
    QSignalSpy plugin(m_editor.get(), &ArchiveEditViewModel::currentPluginChanged);
    QSignalSpy archive(m_editor.get(), &ArchiveEditViewModel::archiveChanged);
    // The second round repeats the values of the first, so a setter that signals without a real
    // change would count 2.
    for (int round = 0; round < 2; ++round) {
        m_editor->setTitle(QStringLiteral("t"));
        m_editor->setSummary(QStringLiteral("s"));
        m_editor->setTags(QStringLiteral("a, b"));
        m_editor->setPluginArgument(QStringLiteral("x"));
        m_editor->setUseTextTags(true);
        // No plug-ins: every row means none, which it already is.
        m_editor->setCurrentPluginIndex(round);
        Shared::Models::Main::Archive record;
        record.arcid = QStringLiteral("id");
        // The id stays the same while the title differs. The setter goes by the id when it decides
        // whether to signal.
        record.title = round == 0 ? QStringLiteral("first") : QStringLiteral("fresher");
        m_editor->setArchive(record);
    }
    for (const QSignalSpy *spy : {&title, &summary, &tags, &argument, &textMode, &archive})
        EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(plugin.count(), 0);
    // The fresher record was stored although no second signal went out, so a listener that needs
    // its new title can't wait for archiveChanged.
    EXPECT_EQ(m_editor->archive()->title, QStringLiteral("fresher"));
}

TEST_F(ArchiveEditTags, NoPlugInsMeansNoPlugInCommands)
{
    EXPECT_TRUE(m_editor->canEdit());
    EXPECT_FALSE(m_editor->canUsePlugin());
    EXPECT_FALSE(m_editor->canAddPluginTags());
    EXPECT_FALSE(m_editor->currentPlugin().has_value());
    // An index of -1 stands for no plug-in, in step with the empty value on the line before.
    EXPECT_EQ(m_editor->currentPluginIndex(), -1);
    // The visual list is the default ("UseVisualTags" is on unless the user turned it off).
    EXPECT_FALSE(m_editor->useTextTags());
}

} // namespace
} // namespace Tavrel::Testing
