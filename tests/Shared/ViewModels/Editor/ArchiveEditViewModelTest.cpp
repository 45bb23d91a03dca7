/*
 * Runs an archive editor view model against a fake server and checks both sides: what the editor
 * shows and what the server has stored or was asked. The fixture seeds one archive, hands the
 * editor that archive's id alone, and leaves it to each test to call reload, which brings the
 * texts, tags, thumbnail and plug-in list. Saves and plug-in runs build on that: a run first
 * stores the edits, then asks the plug-in, then holds its answer as proposals. Failures are staged
 * as faults on server routes. They are observed through notifications and through a crash sink
 * shared by the whole process, which has to be cleared again after each test.
 */
#include "Shared/Models/EditableTag.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/ViewModels/ArchiveEditViewModel.h"
#include "tests/Shared/Providers/ProvidersFixture.h"
#include "tests/Shared/Support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <utility>

namespace Tavrel::Testing {
namespace {

using Shared::Messages::NotificationSeverity;
using Shared::Models::EditableTag;
using Shared::Services::CrashReporter;
using Shared::ViewModels::ArchiveEditViewModel;

// Decodes like the desktop and remembers the size it was asked for.
class RecordingDecoder : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        // Noted before the decoding starts, so a decode that fails would still count as a request.
        requested.append(decodeSize);
        co_return decode(bytes, decodeSize);
    }
    // Sizes in the order they were asked for. A width of 0 leaves the width open: QSize(0, 275)
    // yields a picture 275 high.
    QList<QSize> requested;
};

// An editor over the fake server's first archive, with its three metadata plug-ins (a tagger proposing
// "artist:fake artist, plugin tag" and a title, a file-name parser, one that always fails).
class ArchiveEditFixture : public ProvidersFixture
{
protected:
    void SetUp() override
    {
        ProvidersFixture::SetUp();
        // A fatal assertion only leaves the function it stands in, so a failed base set-up has to
        // be noticed here before the server is touched.
        if (HasFatalFailure())
            return;
        // The tags are stored in an order the editor does not show: "series:b, a, artist:c" is
        // listed as artist:c, series:b, a. A test can thus tell the server's text from the
        // editor's own.
        library().updateArchive(firstArchiveId(), [](Tools::FakeArchive &a) {
            a.title = QStringLiteral("Old title");
            a.summary = QStringLiteral("Old summary");
            a.tags = QStringLiteral("series:b, a, artist:c");
        });
        // One decoder serves both the image service and the editor, so its list of sizes covers
        // decodes started by either.
        m_decoder = std::make_shared<RecordingDecoder>();
        m_images = std::make_shared<Shared::Services::ImagesService>(
            std::make_shared<Shared::Services::StubFilesService>(), m_decoder);
        m_editor = std::make_unique<ArchiveEditViewModel>(m_settings, m_decoder, m_images);
        // The testers are attached before anything is loaded and check the list models at every
        // change they signal. Fatal mode aborts the test program on an inconsistent row signal
        // instead of letting the test go on.
        m_tagsTester = std::make_unique<QAbstractItemModelTester>(
            m_editor->tagsListModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_pluginTagsTester = std::make_unique<QAbstractItemModelTester>(
            m_editor->pluginTagsListModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Only the id is filled in. Texts that appear later must therefore come from the server,
        // and the record's title stays empty until a save succeeds.
        Shared::Models::Main::Archive archive;
        archive.arcid = firstArchiveId();
        m_editor->setArchive(archive);
        // The sink captures this fixture, so it must not outlive it; TearDown clears it first.
        CrashReporter::setSink([this](std::exception_ptr, const QString &where) { m_crashReports.append(where); });
    }

    // Takes things down in reverse order of use: the sink that points into the fixture, the
    // testers before the editor whose models they watch, the editor before the services it was
    // built with, and the base with its server and settings last.
    void TearDown() override
    {
        CrashReporter::setSink({});
        m_pluginTagsTester.reset();
        m_tagsTester.reset();
        m_editor.reset();
        m_images.reset();
        m_decoder.reset();
        ProvidersFixture::TearDown();
    }

    // Hands out a copy, so a test can compare several fields of one moment. The archive must
    // exist, as the lookup's result is dereferenced unchecked.
    [[nodiscard]] Tools::FakeArchive onServer() const { return *m_server->library().archive(firstArchiveId()); }

    // Flattens a tag list for comparison. The item that adds a tag has no text of its own to
    // compare and appears as "<add>", which lets a test check its place as well.
    [[nodiscard]] QStringList texts(ArchiveEditViewModel::TagList &list) const
    {
        QStringList result;
        for (const EditableTag &tag : list.records())
            result << (tag.isAdd() ? QStringLiteral("<add>") : tag.tag);
        return result;
    }

    // Selects by row, since the editor takes an index and not a name. The plug-in list must have
    // been loaded before. The closing assertion ends only this helper, not the calling test.
    void choosePlugin(const QString &nameSpace)
    {
        const auto &plugins = m_editor->plugins().records();
        for (int row = 0; row < plugins.size(); ++row) {
            if (plugins.at(row)._namespace == nameSpace)
                m_editor->setCurrentPluginIndex(row);
        }
        ASSERT_EQ(m_editor->currentPlugin()->_namespace, nameSpace);
    }

    // The next plug-in run answers with this body instead.
    void pluginAnswers(const char *json)
    {
        Tools::Fault answer;
        answer.body = QByteArray(json);
        answer.contentType = QByteArrayLiteral("application/json");
        // Used up by a single request; the run after it reaches the fake server's own plug-in
        // again. Faults that leave this unset keep answering.
        answer.times = 1;
        m_server->http().addFault("POST", QStringLiteral("/api/plugins/use"), answer);
    }

    // Whether a request with this method and path tail reached the server.
    [[nodiscard]] int requestsTo(const QByteArray &method, const QString &tail) const
    {
        int count = 0;
        for (const Tools::FakeRequest &request : requests())
            count += request.method == method && request.path.endsWith(tail) ? 1 : 0;
        return count;
    }

    std::shared_ptr<RecordingDecoder> m_decoder;
    std::shared_ptr<Shared::Services::ImagesService> m_images;
    std::unique_ptr<ArchiveEditViewModel> m_editor;
    std::unique_ptr<QAbstractItemModelTester> m_tagsTester;
    std::unique_ptr<QAbstractItemModelTester> m_pluginTagsTester;
    // The place names given with each report, in order of arrival; the exceptions themselves are
    // not kept.
    QStringList m_crashReports;
};

TEST_F(ArchiveEditFixture, ReloadBringsTextsTagsThumbnailAndPlugins)
{
    // The spies are connected before the first reload, so the counts below include the change from
    // no plug-in to the first one.
    QSignalSpy plugin(m_editor.get(), &ArchiveEditViewModel::currentPluginChanged);
    QSignalSpy canUse(m_editor.get(), &ArchiveEditViewModel::canUsePluginChanged);
    run(m_editor->reload());

    EXPECT_EQ(m_editor->title(), QStringLiteral("Old title"));
    EXPECT_EQ(m_editor->summary(), QStringLiteral("Old summary"));
    // Tags with a namespace come first, ordered by it, then the plain ones, and the add item
    // closes the list.
    EXPECT_EQ(texts(m_editor->tagsList()), (QStringList{QStringLiteral("artist:c"), QStringLiteral("series:b"),
                                                        QStringLiteral("a"), QStringLiteral("<add>")}));
    // The text form joins the same items but leaves out the add item.
    EXPECT_EQ(m_editor->tags(), QStringLiteral("artist:c, series:b, a"));
    EXPECT_TRUE(m_editor->loaded());

    // The archive's own thumbnail, decoded to a fixed height.
    EXPECT_FALSE(m_editor->thumbnail().isNull());
    ASSERT_EQ(m_decoder->requested.size(), 1);
    EXPECT_EQ(m_decoder->requested.first(), QSize(0, 275));
    EXPECT_EQ(m_editor->thumbnail().height(), 275);

    // Only the metadata plug-ins, in the server's order; the first is chosen.
    QStringList names;
    for (const auto &p : m_editor->plugins().records())
        names << p._namespace;
    EXPECT_EQ(names, (QStringList{QStringLiteral("faketagger"), QStringLiteral("fakefilename"),
                                  QStringLiteral("fakefail")}));
    EXPECT_EQ(m_editor->currentPluginIndex(), 0);
    EXPECT_EQ(m_editor->currentPluginName(), QStringLiteral("Fake Tagger"));
    EXPECT_EQ(plugin.count(), 1);
    EXPECT_TRUE(m_editor->canUsePlugin());
    EXPECT_EQ(canUse.count(), 1);
    // A plug-in is chosen but has not run yet, so there are no proposals to adopt.
    EXPECT_FALSE(m_editor->canAddPluginTags());
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // The same list again keeps the same choice without a word.
    run(m_editor->reload());
    // The spies count from the start of the test, so an unchanged 1 means that the second reload
    // emitted nothing.
    EXPECT_EQ(plugin.count(), 1);
    EXPECT_EQ(canUse.count(), 1);
}

TEST_F(ArchiveEditFixture, MissingRecordOrPluginListKeepsWhatWasThere)
{
    run(m_editor->reload());
    // An unsaved edit: if the failing reload wrote anything into the texts, this title would be
    // lost.
    m_editor->setTitle(QStringLiteral("Being edited"));

    // One fault object serves both routes, so the record and the plug-in list fail within the same
    // reload.
    Tools::Fault gone;
    gone.status = 500;
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/metadata"), gone);
    m_server->http().addFault("GET", QStringLiteral("/api/plugins/{type}"), gone);
    run(m_editor->reload());

    // Told by the API layer; the texts and the plug-in list stay, but no plug-in is chosen.
    EXPECT_FALSE(m_notifications.received().isEmpty());
    EXPECT_EQ(m_editor->title(), QStringLiteral("Being edited"));
    EXPECT_EQ(m_editor->tags(), QStringLiteral("artist:c, series:b, a"));
    EXPECT_EQ(m_editor->plugins().count(), 3);
    // The list itself is kept while the choice is dropped, so this has to be checked apart from
    // the count.
    EXPECT_FALSE(m_editor->currentPlugin().has_value());
    EXPECT_TRUE(m_crashReports.isEmpty());

    // Without a plug-in the run does nothing at all.
    m_server->http().clearRequestLog();
    run(m_editor->usePlugin());
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_FALSE(m_editor->saving());
}

TEST_F(ArchiveEditFixture, SaveStoresTheEditsAndTheRecordFollows)
{
    run(m_editor->reload());
    m_editor->setTitle(QStringLiteral("New title"));
    m_editor->setSummary(QStringLiteral("New summary"));
    // The command toggles. Plain "a" is already listed and goes away, while "group:g" is new and
    // is added at the end, so "artist:c, series:b, a" becomes "artist:c, series:b, group:g".
    m_editor->tagCommand(EditableTag::plain(QStringLiteral("a")));
    m_editor->tagCommand(EditableTag::plugin(QStringLiteral("group:g")));
    QSignalSpy archive(m_editor.get(), &ArchiveEditViewModel::archiveChanged);
    QSignalSpy saving(m_editor.get(), &ArchiveEditViewModel::savingChanged);
    QList<bool> canEditWhileSaving;
    // The slot runs inside the signal's emission, so it samples canEdit at the very moment saving
    // changes, once on the way in and once on the way out.
    QObject::connect(m_editor.get(), &ArchiveEditViewModel::savingChanged, m_editor.get(),
            [&] { canEditWhileSaving << m_editor->canEdit(); });

    run(m_editor->save());

    const Tools::FakeArchive stored = onServer();
    EXPECT_EQ(stored.title, QStringLiteral("New title"));
    EXPECT_EQ(stored.summary, QStringLiteral("New summary"));
    EXPECT_EQ(stored.tags, QStringLiteral("artist:c, series:b, group:g"));
    // The editor's record and its tag groups follow.
    ASSERT_TRUE(m_editor->archive().has_value());
    EXPECT_EQ(m_editor->archive()->title, QStringLiteral("New title"));
    EXPECT_EQ(m_editor->archive()->tags, QStringLiteral("artist:c, series:b, group:g"));
    // Three tags in three namespaces, artist, series and group, make three groups.
    EXPECT_EQ(m_editor->archive()->tagsGroups().size(), 3);
    EXPECT_EQ(m_editor->tags(), QStringLiteral("artist:c, series:b, group:g"));
    EXPECT_EQ(archive.count(), 1);
    // One change when saving begins and one when it ends; a third would mean the flag flickered.
    EXPECT_EQ(saving.count(), 2);
    EXPECT_EQ(canEditWhileSaving, (QList<bool>{false, true}));
    EXPECT_FALSE(m_editor->saving());
}

TEST_F(ArchiveEditFixture, TextModeSavesTheTextAndRebuildsTheItems)
{
    run(m_editor->reload());
    m_editor->setUseTextTags(true);
    // Deliberately untidy: a double space, a blank before the comma and an empty last entry.
    m_editor->setTags(QStringLiteral("z,  artist:q ,"));
    run(m_editor->save());

    // In text mode the text goes out exactly as typed. Only the editor's own view is tidied
    // afterwards: the empty entry is dropped, artist:q moves ahead of z, and the text is joined
    // again as "artist:q, z".
    EXPECT_EQ(onServer().tags, QStringLiteral("z,  artist:q ,"));
    EXPECT_EQ(texts(m_editor->tagsList()),
              (QStringList{QStringLiteral("artist:q"), QStringLiteral("z"), QStringLiteral("<add>")}));
    EXPECT_EQ(m_editor->tags(), QStringLiteral("artist:q, z"));
}

TEST_F(ArchiveEditFixture, RefusedSaveChangesNothingButEndsSaving)
{
    run(m_editor->reload());
    m_editor->setTitle(QStringLiteral("Refused"));
    Tools::Fault refused;
    refused.status = 401;
    m_server->http().addFault("PUT", QStringLiteral("/api/archives/{id}/metadata"), refused);
    QSignalSpy archive(m_editor.get(), &ArchiveEditViewModel::archiveChanged);

    run(m_editor->save());

    EXPECT_FALSE(m_editor->saving());
    EXPECT_TRUE(m_editor->canEdit());
    EXPECT_EQ(archive.count(), 0);
    // The record got only an id in SetUp, and the reload filled the editor's fields without
    // touching the record's title. Still empty, it shows that the refused edit did not leak into
    // the record.
    EXPECT_TRUE(m_editor->archive()->title.isEmpty());
    EXPECT_FALSE(m_notifications.received().isEmpty());
}

TEST_F(ArchiveEditFixture, SaveBeforeTheRecordCameSendsNothing)
{
    // The texts are still empty: sending them would wipe the archive's metadata.
    m_server->http().clearRequestLog();
    run(m_editor->save());

    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/metadata")), 0);
    // Still the seeded text in its seeded order, which a save from the editor would have changed.
    EXPECT_EQ(onServer().tags, QStringLiteral("series:b, a, artist:c"));
    EXPECT_FALSE(m_editor->saving());
    ASSERT_EQ(m_notifications.received().size(), 1);
    // A warning and not an error: an archive is set, it just has not been loaded yet. An editor
    // with no archive at all gets an error instead.
    EXPECT_EQ(m_notifications.received().first().severity, NotificationSeverity::Warning);

    // A failed reload does not count as loaded either; a later good one does.
    Tools::Fault gone;
    gone.status = 500;
    // Fails one reload only, so the next one, with no further preparation, is the good one.
    gone.times = 1;
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/metadata"), gone);
    run(m_editor->reload());
    EXPECT_FALSE(m_editor->loaded());
    run(m_editor->reload());
    EXPECT_TRUE(m_editor->loaded());

    // Another archive must be loaded again.
    Shared::Models::Main::Archive other;
    // Any archive other than the first will do; the fake library must hold at least two.
    other.arcid = m_server->library().archives().at(1).id;
    m_editor->setArchive(other);
    EXPECT_FALSE(m_editor->loaded());
}

TEST_F(ArchiveEditFixture, PluginRunSavesFirstThenOffersTagsAndTitle)
{
    run(m_editor->reload());
    m_editor->setTitle(QStringLiteral("Edited before the run"));
    m_editor->setPluginArgument(QStringLiteral("https://example.org/g/1"));
    // Drops the reload's requests, so the log below holds the run's own two and their positions
    // can be checked.
    m_server->http().clearRequestLog();
    QSignalSpy listSignal(m_editor.get(), &ArchiveEditViewModel::pluginTagsListChanged);

    run(m_editor->usePlugin());

    const QList<Tools::FakeRequest> log = requests();
    // The order matters: with the PUT first, the plug-in works on the metadata as edited, and the
    // edits are on the server before any proposal arrives.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0).method, QByteArrayLiteral("PUT"));
    EXPECT_EQ(log.at(1).method, QByteArrayLiteral("POST"));
    EXPECT_EQ(log.at(1).queryValue(QStringLiteral("plugin")), QStringLiteral("faketagger"));
    EXPECT_EQ(log.at(1).queryValue(QStringLiteral("id")), firstArchiveId());
    EXPECT_EQ(log.at(1).queryValue(QStringLiteral("arg")), QStringLiteral("https://example.org/g/1"));
    EXPECT_EQ(onServer().title, QStringLiteral("Edited before the run"));

    EXPECT_EQ(texts(m_editor->pluginTagsList()),
              (QStringList{QStringLiteral("artist:fake artist"), QStringLiteral("plugin tag")}));
    const EditableTag first = m_editor->pluginTagsList().records().first();
    EXPECT_EQ(first.kind, EditableTag::Kind::Plugin);
    EXPECT_EQ(first.color, QStringLiteral("#22a7f0"));
    EXPECT_EQ(m_editor->newTitle(), QStringLiteral("Retitled by the tagger"));
    EXPECT_TRUE(m_editor->canAddPluginTags());
    // At least one signal is required, not an exact number: how often the list announces itself
    // during a run is left open.
    EXPECT_GE(listSignal.count(), 1);
    EXPECT_FALSE(m_editor->saving());

    // Adopting them all adds the ones not there yet, before the add item; the title is taken on request.
    m_editor->tagCommand(EditableTag::plugin(QStringLiteral("plugin tag")));
    m_editor->addPluginTagsCommand();
    EXPECT_EQ(texts(m_editor->tagsList()),
              (QStringList{QStringLiteral("artist:c"), QStringLiteral("series:b"), QStringLiteral("a"),
                           QStringLiteral("plugin tag"), QStringLiteral("artist:fake artist"),
                           QStringLiteral("<add>")}));
    m_editor->setTitleCommand();
    EXPECT_EQ(m_editor->title(), QStringLiteral("Retitled by the tagger"));

    // A save drops the proposals.
    run(m_editor->save());
    EXPECT_EQ(m_editor->pluginTagsList().count(), 0);
    EXPECT_TRUE(m_editor->newTitle().isEmpty());
    EXPECT_FALSE(m_editor->canAddPluginTags());
    EXPECT_EQ(onServer().tags, QStringLiteral("artist:c, series:b, a, plugin tag, artist:fake artist"));
}

TEST_F(ArchiveEditFixture, PluginProposalsOfTitleAndSummary)
{
    run(m_editor->reload());
    // The rows build on each other. The second expects no summary although the first proposed "S",
    // and the third expects no title after "T", so each run must also clear what the one before it
    // left.
    const struct
    {
        const char *answer;
        const char *newTitle;
        const char *newSummary;
    } cases[] = {
        // A title equal to the current one is not offered.
        {R"({"operation":"use_plugin","success":1,"data":{"new_tags":"","title":"Old title","summary":"S"}})", "",
         "S"},
        {R"({"operation":"use_plugin","success":1,"data":{"new_tags":"","title":"T"}})", "T", ""},
        {R"({"operation":"use_plugin","success":1,"data":{"new_tags":""}})", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        pluginAnswers(c.answer);
        run(m_editor->usePlugin());
        EXPECT_EQ(m_editor->newTitle(), QString::fromUtf8(c.newTitle));
        EXPECT_EQ(m_editor->newSummary(), QString::fromUtf8(c.newSummary));
        EXPECT_EQ(m_editor->pluginTagsList().count(), 0);
    }
    // Run after the table, because taking over the summary changes the editor's text, which the
    // rows above do not.
    pluginAnswers(R"({"operation":"use_plugin","success":1,"data":{"new_tags":"","summary":"Proposed"}})");
    run(m_editor->usePlugin());
    m_editor->setSummaryCommand();
    EXPECT_EQ(m_editor->summary(), QStringLiteral("Proposed"));
    // An answer whose data holds no tags is a valid result and raises no notice, unlike an answer
    // without any data.
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchiveEditFixture, TextModeAppendsProposedTagsAfterAComma)
{
    run(m_editor->reload());
    m_editor->setUseTextTags(true);
    // A stored text comes back tidied: "a, b" is followed by the proposal after a bare comma.
    m_editor->setTags(QStringLiteral("b,a ,"));
    // The run first saves "b,a ,", which turns the text into "a, b". The proposal is then appended
    // as it came, giving "a, b,x, y".
    pluginAnswers(R"({"operation":"use_plugin","success":1,"data":{"new_tags":"x, y"}})");
    run(m_editor->usePlugin());
    EXPECT_EQ(m_editor->tags(), QStringLiteral("a, b,x, y"));
    // The server keeps what was saved before the plug-in answered; the appended tags wait for the
    // next save.
    EXPECT_EQ(onServer().tags, QStringLiteral("b,a ,"));

    // With the save refused, the text is appended to as the user left it.
    Tools::Fault refused;
    refused.status = 500;
    m_server->http().addFault("PUT", QStringLiteral("/api/archives/{id}/metadata"), refused);
    // Blanks at the end are cut before the comma is added, so "a, b  " becomes "a, b,x, y". A text
    // that already ends in a comma gets no second one and keeps its blank: "a, b, " becomes "a, b,
    // x, y".
    const struct
    {
        const char *before;
        const char *after;
    } cases[] = {
        {"a, b", "a, b,x, y"},
        {"a, b  ", "a, b,x, y"},
        {"a, b,", "a, b,x, y"},
        {"a, b, ", "a, b, x, y"},
        // An empty text gets the tags alone, not a leading comma (an empty first tag).
        {"", "x, y"},
        {"   ", "x, y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        m_editor->setTags(QString::fromUtf8(c.before));
        pluginAnswers(R"({"operation":"use_plugin","success":1,"data":{"new_tags":"x, y"}})");
        run(m_editor->usePlugin());
        EXPECT_EQ(m_editor->tags(), QString::fromUtf8(c.after));
        // In text mode the tags go straight into the text and are not offered in the list too.
        EXPECT_EQ(m_editor->pluginTagsList().count(), 0);
    }
}

TEST_F(ArchiveEditFixture, FailedOrEmptyPluginAnswersAreToldAndEndTheRun)
{
    run(m_editor->reload());
    choosePlugin(QStringLiteral("fakefail"));
    run(m_editor->usePlugin());

    ASSERT_EQ(m_notifications.received().size(), 1);
    const Shared::Messages::Notification failed = m_notifications.received().first();
    EXPECT_EQ(failed.title, QStringLiteral("Error while fetching tags"));
    // The plug-in's own message is passed on, with its ampersand as a plain character.
    EXPECT_EQ(failed.content, QStringLiteral("The remote site said no & closed the door."));
    EXPECT_EQ(failed.duration, 0);
    EXPECT_EQ(failed.severity, NotificationSeverity::Error);
    EXPECT_FALSE(m_editor->saving());

    // Success without any data: said so, nothing proposed, nothing reported as a crash.
    m_notifications.clear();
    pluginAnswers(R"({"operation":"use_plugin","success":1,"error":""})");
    run(m_editor->usePlugin());
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received().first().severity, NotificationSeverity::Error);
    EXPECT_EQ(m_editor->pluginTagsList().count(), 0);
    EXPECT_FALSE(m_editor->saving());
    EXPECT_TRUE(m_editor->canUsePlugin());
    EXPECT_TRUE(m_crashReports.isEmpty());
}

TEST_F(ArchiveEditFixture, AnEditorWithoutArchiveReportsAndIsNotLeftSaving)
{
    ArchiveEditViewModel editor(m_settings, m_decoder, m_images);
    // Loads the plug-ins without an archive. With one chosen, the run further down is not stopped
    // early for want of a plug-in and gets as far as needing the archive.
    run(editor.reloadPlugins());
    ASSERT_TRUE(editor.currentPlugin().has_value());
    QSignalSpy saving(&editor, &ArchiveEditViewModel::savingChanged);

    run(editor.save());
    EXPECT_FALSE(editor.saving());
    // A missing archive is reported through the crash sink and also told to the user, as the
    // notification below shows.
    EXPECT_EQ(m_crashReports.size(), 1);
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received().first().severity, NotificationSeverity::Error);

    // The run's own save fails, then the run itself: both reported, neither leaves the editor busy.
    m_notifications.clear();
    run(editor.usePlugin());
    EXPECT_FALSE(editor.saving());
    EXPECT_TRUE(editor.canEdit());
    EXPECT_TRUE(editor.canUsePlugin());
    // One report from the save above and two from this run. The notifications were cleared in
    // between, so they count just the run's two.
    EXPECT_EQ(m_crashReports.size(), 3);
    EXPECT_EQ(m_notifications.received().size(), 2);
    // Each switch to saving must be matched by one back, however many saves were tried; an odd
    // count would mean the editor was left busy.
    EXPECT_EQ(saving.count() % 2, 0);

    run(editor.reload());
    // Reloading without an archive is reported as well, bringing the total from three to four.
    EXPECT_EQ(m_crashReports.size(), 4);
}

TEST_F(ArchiveEditFixture, CommandsWaitWhileSaving)
{
    run(m_editor->reload());
    m_server->http().clearRequestLog();
    QList<bool> blocked;
    // While the first save is on its way every command is off: a second save or a run starts nothing.
    QObject::connect(m_editor.get(), &ArchiveEditViewModel::savingChanged, m_editor.get(), [&] {
        // The signal also comes when saving ends. Skipping that call keeps the commands below from
        // starting a real second save, and leaves one entry in the list.
        if (!m_editor->saving())
            return;
        blocked << (!m_editor->canEdit() && !m_editor->canUsePlugin() && !m_editor->canAddPluginTags());
        // Called from within the signal, at the earliest moment another command could arrive. The
        // flag must therefore already be set when the change is announced.
        m_editor->saveCommand();
        m_editor->usePluginCommand();
        m_editor->clearTagsCommand();
    });
    run(m_editor->save());

    EXPECT_EQ(blocked, QList<bool>{true});
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/metadata")), 1);
    EXPECT_EQ(requestsTo("POST", QStringLiteral("/plugins/use")), 0);
    // Three tags and the add item: the attempt to clear the tags left them alone.
    EXPECT_EQ(m_editor->tagsList().count(), 4);
}

TEST_F(ArchiveEditFixture, TheContainerMakesOnePerEditorInTheStoredTagMode)
{
    // The stored setting asks for visual tags while the editor's property asks for text, so each
    // value must come out reversed. Trying both rules out a fixed default.
    for (const bool visual : {true, false}) {
        SCOPED_TRACE(visual);
        auto store = std::make_shared<MemorySettingsStore>();
        // Written before the settings service and the editors are made, so the stored value is
        // there whenever they read it.
        store->roamed.insert(QStringLiteral("UseVisualTags"), visual);
        auto settings = std::make_shared<Shared::Services::SettingsService>(store, nullptr, nullptr);
        // The container is shared by the whole process; without a reset the second pass would
        // build on the first one's registrations.
        Shared::Services::Service::resetForTesting();
        Shared::Services::Service::buildServices([&](Shared::Services::ServiceCollection &services) {
            // Replaces the registered settings service, so that the editors resolved below see
            // this pass's store.
            services.replaceSingleton<Shared::Services::SettingsService>(settings);
            services.addSingleton<Shared::Services::ImageProcessingService>(m_decoder);
        });
        const auto first = Shared::Services::Service::resolve<ArchiveEditViewModel>();
        const auto second = Shared::Services::Service::resolve<ArchiveEditViewModel>();
        ASSERT_TRUE(first && second);
        // Two distinct objects: editors open side by side must not share texts or proposals.
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->useTextTags(), !visual);
    }
}

} // namespace
} // namespace Tavrel::Testing
