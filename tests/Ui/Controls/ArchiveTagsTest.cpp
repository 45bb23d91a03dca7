/*
 * Loads an ArchiveTags item from QML text into the harness's window and judges it by what a user
 * sees and does: labels, positions, clicks, keys and the clipboard. Data goes in as a
 * comma-separated tag string, which Archive turns into groups; these are stored in the scene
 * root's `groups` property, which the list is bound to. Answers come back through the scene's
 * click handler, which pushes each report onto the root's `clicks`, to be read and emptied by the
 * test. show() has to come first, because the other helpers search the root it creates, and
 * setGroups() next, because chips exist only once there are groups.
 */
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveTagsGroup.h"
#include "Ui/Views/Controls/RepeaterItem.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Main::Archive;
using Shared::Models::Main::ArchiveTagsGroup;
using Shared::Models::Main::ArchiveTagsGroupTag;
using Ui::Views::Controls::RepeaterItem;
using namespace Qt::StringLiterals;

// Searches depth first below `owner`, which is not examined itself, and gives the text of the
// first item that has a textFormat property. The result is null if no such item is found.
QString labelText(QQuickItem *owner)
{
    for (QQuickItem *child : owner->childItems()) {
        // Reading a property that an object lacks gives an invalid QVariant, so this picks out
        // text items without naming their class.
        if (child->property("textFormat").isValid())
            return child->property("text").toString();
        const QString inner = labelText(child);
        // Null stands for "nothing found in this branch" and lets the search go on to the next
        // child; a text that is empty but not null ends it.
        if (!inner.isNull())
            return inner;
    }
    return {};
}

// Gives the groups the program itself would make of a tag string. For "artist:foo, misc" that is
// an artist group with foo, and an "other" group with misc, whose full tag stays "misc" without a
// prefix.
QVariantList groupsOf(const QString &tags)
{
    Archive archive;
    archive.tags = tags;
    archive.updateTags();
    return archive.tagsGroupList();
}

// A tag list in the program's window, as the archive page and the card's flyout show it; the host writes down
// every tag it was told of.
class ArchiveTagsTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so tests can count on a
    // started harness.
    void SetUp() override { ASSERT_TRUE(m_harness.start()); }

    void TearDown() override
    {
        // The scene is destroyed before the warnings are read, so that what QML reports during its
        // destruction counts as well.
        m_root.reset();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    // `binding` is pasted into the body of the ArchiveTags item, so it must be valid QML there;
    // empty text leaves the source unbound. A second call replaces the earlier scene, and item
    // pointers taken from that one are then dangling. Returns null, with the failure recorded, if
    // the QML does not load.
    QQuickItem *show(const QByteArray &binding = "itemsSource: parent.groups")
    {
        QQmlComponent component(m_harness.engine());
        component.setData("import QtQuick\nimport Tavrel.Ui\nItem {\n width: 500; height: 400\n"
                          " property var groups: []\n property var clicks: []\n"
                          " ArchiveTags {\n objectName: \"tags\"\n width: 400\n "
                              + binding
                              + "\n onTagClicked: (tag, select) =>"
                                " parent.clicks.push([tag.namespace, tag.tag, tag.fullTag, select])\n }\n}\n",
                          QUrl(QStringLiteral("qrc:/tests/ArchiveTagsScene.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_NE(m_root, nullptr) << component.errorString().toStdString();
        if (!m_root)
            return nullptr;
        // This sets the visual parent and nothing more: m_root stays the owner and deletes the
        // scene.
        m_root->setParentItem(m_harness.window()->contentItem());
        m_root->setZ(1000);
        return findItem(m_root.get(), QStringLiteral("tags"));
    }

    // Until the next frame, positioners have not placed what was added.
    void settle()
    {
        // The spy listens before the update is requested, so the frame it brings cannot be missed.
        QSignalSpy swapped(m_harness.window(), &QQuickWindow::frameSwapped);
        m_harness.window()->update();
        ASSERT_TRUE(swapped.wait(10000));
    }

    // The new groups need a frame before the chips are looked up, and the chips have to exist
    // before they can be given a clock. That clock stands still at 1000 ms, so press and release
    // are 0 ms apart however slow the machine is. Chips made by a later call get theirs in that
    // call.
    void setGroups(const QVariantList &groups)
    {
        m_root->setProperty("groups", groups);
        settle();
        // Chips answer on a clock of the test's: a click is always quick.
        for (QQuickItem *chip : chips())
            qobject_cast<RepeaterItem *>(chip)->setClock([] { return std::chrono::milliseconds(1000); });
    }

    // Looked up afresh on each call, since a change of groups may replace the chips; don't keep
    // the pointers across setGroups() or show().
    [[nodiscard]] QList<QQuickItem *> chips() const { return findItems(m_root.get(), QStringLiteral("TagChip")); }
    [[nodiscard]] QList<QQuickItem *> frames() const
    {
        return findItems(m_root.get(), QStringLiteral("NamespaceFrame"));
    }

    // Reading also empties the list, so each call gives just the reports since the one before.
    [[nodiscard]] QVariantList clicks()
    {
        const QVariantList taken = m_root->property("clicks").toList();
        m_root->setProperty("clicks", QVariantList());
        return taken;
    }

    // Aims at the item's centre. Scene coordinates serve as window coordinates here because the
    // scene hangs under the window's content item.
    void clickOn(QQuickItem *item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(m_harness.window(), button, modifiers,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Members are destroyed in reverse order: the scene first, then the harness with its engine,
    // and last the collector of warnings, which was also there before the harness came up.
    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<QQuickItem> m_root;
};

// Five tags make four frames: the two artist tags share one, and parody, which has no namespace,
// goes under "Other". The labels are made readable, so character_name is shown as "Character
// name", while the markup in the Alice tag has to come through letter by letter.
TEST_F(ArchiveTagsTest, ShowsOneFramedNamespacePerGroupWithItsTagsAsPlainText)
{
    ASSERT_NE(show(), nullptr);
    setGroups(groupsOf(QStringLiteral(
        "artist:foo, artist:bar, character_name:<b>Alice</b>, language:english, parody")));

    QStringList namespaces;
    for (QQuickItem *frame : frames())
        namespaces.append(labelText(frame));
    EXPECT_EQ(namespaces, (QStringList{QStringLiteral("Artist"), QStringLiteral("Character name"),
                                       QStringLiteral("Language"), QStringLiteral("Other")}));
    QStringList tags;
    for (QQuickItem *chip : chips())
        tags.append(labelText(chip));
    EXPECT_EQ(tags, (QStringList{QStringLiteral("foo"), QStringLiteral("bar"), QStringLiteral("<b>Alice</b>"),
                                 QStringLiteral("english"), QStringLiteral("parody")}));
    // Server text stays text: no label of the list renders markup.
    for (QQuickItem *label : findItems(m_root.get(), QStringLiteral("NamespaceLabel")))
        EXPECT_EQ(label->property("textFormat").toInt(), Qt::PlainText);

    // Each group's chips stand right of its frame, the first group's above the second's.
    const QList<QQuickItem *> shown = chips();
    const QList<QQuickItem *> framed = frames();
    // The positions below are read by index, so the sizes are asserted first to end the test
    // instead of reading past the end.
    ASSERT_EQ(framed.size(), 4);
    ASSERT_EQ(shown.size(), 5);
    // Top left corners in scene coordinates, which makes items with different parents comparable.
    const auto left = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)); };
    EXPECT_GT(left(shown[0]).x(), left(framed[0]).x() + framed[0]->width());
    EXPECT_EQ(left(shown[1]).y(), left(shown[0]).y());
    // Neighbouring chips stand exactly 2 pixels apart: a chip at x 100 that is 30 wide puts the
    // next one at 132.
    EXPECT_EQ(left(shown[1]).x(), left(shown[0]).x() + shown[0]->width() + 2);
    EXPECT_GT(left(framed[1]).y(), left(framed[0]).y());
}

// All 40 tags share one namespace, so the last chip standing lower than the first comes from
// wrapping and not from a second group.
TEST_F(ArchiveTagsTest, LongTagListsWrapWithinTheWidth)
{
    QQuickItem *tags = show();
    ASSERT_NE(tags, nullptr);
    QStringList many;
    for (int number = 0; number < 40; ++number)
        many.append(QStringLiteral("female:a rather long tag %1").arg(number));
    setGroups(groupsOf(many.join(QStringLiteral(", "))));
    const QList<QQuickItem *> shown = chips();
    ASSERT_FALSE(shown.isEmpty());
    const qreal right = tags->mapToScene(QPointF(tags->width(), 0)).x();
    for (QQuickItem *chip : shown)
        EXPECT_LE(chip->mapToScene(QPointF(chip->width(), 0)).x(), right);
    EXPECT_GT(shown.last()->mapToScene(QPointF(0, 0)).y(), shown.first()->mapToScene(QPointF(0, 0)).y());
}

// Covers a source bound to the root's empty list and no source at all. Besides having no items,
// the list must ask for no height, or it would leave a gap in the layout around it.
TEST_F(ArchiveTagsTest, AnEmptyOrUnboundSourceShowsNothing)
{
    for (const QByteArray &binding : {QByteArray("itemsSource: parent.groups"), QByteArray("")}) {
        SCOPED_TRACE(binding.constData());
        QQuickItem *tags = show(binding);
        ASSERT_NE(tags, nullptr);
        EXPECT_TRUE(frames().isEmpty());
        EXPECT_TRUE(chips().isEmpty());
        EXPECT_EQ(tags->implicitHeight(), 0);
    }
    // An archive without tags gives no group either.
    show();
    setGroups(groupsOf(QString()));
    EXPECT_TRUE(frames().isEmpty());
}

// The group is filled by hand because groupsOf() puts a tag without a namespace under "other" and
// so cannot produce a blank one. The frame must still have a width.
TEST_F(ArchiveTagsTest, AGroupWithoutANamespaceShowsAnEmptyFrame)
{
    ASSERT_NE(show(), nullptr);
    ArchiveTagsGroup group;
    group.tags = {ArchiveTagsGroupTag{QStringLiteral("alone"), QStringLiteral("alone"), QString()}};
    setGroups({QVariant::fromValue(group)});
    ASSERT_EQ(frames().size(), 1);
    EXPECT_TRUE(labelText(frames().first()).isEmpty());
    EXPECT_GT(frames().first()->width(), 0);
    ASSERT_EQ(chips().size(), 1);
    EXPECT_EQ(labelText(chips().first()), QStringLiteral("alone"));
}

TEST_F(ArchiveTagsTest, AQuickClickTellsTheHostTheTagAndWhetherItsSearchComesForward)
{
    ASSERT_NE(show(), nullptr);
    setGroups(groupsOf(QStringLiteral("artist:foo, misc")));
    ASSERT_EQ(chips().size(), 2);
    struct Case
    {
        const char *name;
        int chip;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        // Namespace, tag, full tag and whether the search comes forward.
        QStringList told;
    };
    // A plain left click brings the search forward; the middle button, or Ctrl with the left one,
    // reports the same tag but leaves the search behind. An empty list means that the host must
    // hear nothing.
    const Case cases[] = {
        {"left", 0, Qt::LeftButton, Qt::NoModifier, {u"artist"_s, u"foo"_s, u"artist:foo"_s, u"true"_s}},
        {"middle", 0, Qt::MiddleButton, Qt::NoModifier, {u"artist"_s, u"foo"_s, u"artist:foo"_s, u"false"_s}},
        {"Ctrl and left", 1, Qt::LeftButton, Qt::ControlModifier, {u"other"_s, u"misc"_s, u"misc"_s, u"false"_s}},
        {"right", 0, Qt::RightButton, Qt::NoModifier, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clickOn(chips().at(c.chip), c.button, c.modifiers);
        const QVariantList told = clicks();
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.isEmpty());
        } else {
            ASSERT_EQ(told.size(), 1);
            QStringList texts;
            // Each report is a list of four values. Compared as text, the closing bool becomes
            // "true" or "false", so one string list can describe them all.
            for (const QVariant &value : told.first().toList())
                texts.append(value.toString());
            EXPECT_EQ(texts, c.told);
        }
        // A right click opens the menu, which would otherwise stay open over the chips. It is
        // known here as a plain QObject, hence the call by name.
        if (QObject *menu = findObject(m_root.get(), QStringLiteral("TagMenu")))
            QMetaObject::invokeMethod(menu, "close");
    }
}

TEST_F(ArchiveTagsTest, EnterAndSpaceOnAFocusedTagRunNoSearch)
{
    ASSERT_NE(show(), nullptr);
    setGroups(groupsOf(QStringLiteral("artist:foo")));
    m_harness.window()->requestActivate();
    // An item gets active focus only in an active window, so the key presses would go nowhere
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_harness.window()));
    QQuickItem *chip = chips().value(0);
    ASSERT_NE(chip, nullptr);
    chip->forceActiveFocus();
    ASSERT_TRUE(chip->hasActiveFocus());
    // Return and Enter are two keys to Qt, the second being the one on the keypad.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(m_harness.window(), key);
    EXPECT_TRUE(clicks().isEmpty());
}

TEST_F(ArchiveTagsTest, CopyPutsTheFullTagOnTheClipboard)
{
    ASSERT_NE(show(), nullptr);
    setGroups(groupsOf(QStringLiteral("artist:foo, misc")));
    struct Case
    {
        int chip;
        QString copied;
    };
    for (const Case &c : {Case{0, QStringLiteral("artist:foo")}, Case{1, QStringLiteral("misc")}}) {
        SCOPED_TRACE(c.copied.toStdString());
        // A known text goes in first, so a Copy that does nothing shows up as "before" instead of
        // passing on what was left there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        clickOn(chips().at(c.chip), Qt::RightButton);
        QObject *menu = findObject(m_root.get(), QStringLiteral("TagMenu"));
        ASSERT_NE(menu, nullptr);
        // The click on Copy is aimed at the item's position, so the menu has to be fully open
        // first.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return menu->property("opened").toBool(); }));
        auto *copy = qobject_cast<QQuickItem *>(findObject(m_root.get(), QStringLiteral("CopyTagItem")));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copy"));
        clickOn(copy, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
        // The next round clicks on a chip again, and a menu still closing could take that click.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !menu->property("visible").toBool(); }));
    }
    // Covers both rounds: neither the right clicks nor the choice in the menu may reach the host
    // as a tag click.
    EXPECT_TRUE(clicks().isEmpty());
}

} // namespace
} // namespace Tavrel::Testing
