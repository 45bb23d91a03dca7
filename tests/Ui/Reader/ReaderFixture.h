/*
 * Builds a complete running reader for each test and takes it down again. SetUp goes from the fake
 * server to the window, the profile, the view model, the reader and its view, each step using what
 * the earlier ones made. Tests act through open(), press() and bookmark(), which return once their
 * effect is there, and read the result through small accessors. A derived fixture can step in at
 * two points of SetUp, adjust() and delayStarter(). TearDown releases the parts from the view back
 * to the server.
 */
#pragma once

#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Ui/Views/Items/ReaderImage.h"
#include "Ui/Views/Tabs/Content/ArchiveReader.h"
#include "tests/Support/Async.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Support/QmlHarness.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {

// The program's window with the reader's layers over it, for one archive of the fake server whose pages the
// test sets: the archive tab's view model loaded from the server, its reader and the reader's view filling the
// window. The user's questions on closing are off, so a close only saves.
class ReaderFixture : public ::testing::Test
{
protected:
    // Pages are numbered from 0 to 5, so this value itself is the first page that doesn't exist.
    static constexpr int pageCount = 6;

    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options;
        // A fixed seed and equal limits for the page count give every run the same library.
        options.library.seed = 7;
        options.library.archives = 3;
        options.library.minPages = pageCount;
        options.library.maxPages = pageCount;
        options.files.pageSize = QSize(60, 90);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
        m_id = m_server->library().archives().first().id;
        m_server->library().updateArchive(m_id, [](Tools::FakeArchive &a) {
            a.pageCount = pageCount;
            a.isNew = true;
        });

        // Written before the window starts, so the settings are in place when the program reads
        // them.
        writeRoamedSettings(QByteArrayLiteral(R"({"AutoLogin": false, "CrashReporting": false})"));
        m_harness = std::make_unique<MainWindowHarness>();
        ASSERT_TRUE(m_harness->start());
        // The tests' numbers rest on this size: a portrait page is fitted to the height of 400,
        // and an edge is a sixth of 600.
        m_harness->window()->resize(600, 400);

        m_settings = Shared::Services::Service::resolve<Shared::Services::SettingsService>();
        auto profile =
            m_settings->addProfile(QStringLiteral("Fake"), m_server->baseUrl().toString(), m_server->apiKey(), false);
        ASSERT_NE(profile, nullptr);
        m_profile = profile;
        m_settings->setProfile(profile);
        ASSERT_TRUE(Shared::Services::Service::resolve<Shared::Services::ApiService>()->refreshSettings(
            *profile, QStringLiteral("en")));
        m_settings->setBookmarkReminder(false);
        m_settings->setRemoveBookmark(false);
        adjust();

        m_viewModel = Shared::Services::Service::resolve<Shared::ViewModels::ArchivePageViewModel>();
        Shared::Models::Main::Archive archive;
        archive.arcid = m_id;
        // Only the id is filled in here. The pages come from the server with the reload.
        m_viewModel->setArchive(archive);
        m_viewModel->setSetBuilder(false);
        runTask(m_viewModel->reload(false));
        // One spread for each page, so in a fresh fixture the spread index and the page number are
        // the same.
        ASSERT_EQ(m_viewModel->archiveImagesReader()->count(), pageCount);

        m_reader = std::make_unique<Ui::Views::Tabs::Content::ArchiveReader>(m_viewModel.get(), nullptr, delayStarter());
        QQmlComponent component(m_harness->engine());
        component.setData("import Tavrel.Ui\nArchiveReaderView {}\n", QUrl(QStringLiteral("qrc:/tests/ReaderScene.qml")));
        // The reader is handed over as an initial property, so the view's bindings find it when
        // they are first evaluated.
        m_view.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("reader"), QVariant::fromValue(m_reader.get())}})));
        ASSERT_NE(m_view, nullptr) << component.errorString().toStdString();
        QQuickItem *content = m_harness->window()->contentItem();
        m_view->setParentItem(content);
        m_view->setZ(1000);
        // Sized once by hand: the view doesn't follow if a test resizes the window later.
        m_view->setSize(content->size());
        // Loading the archive has already asked the server for things. From here on the log holds
        // only what the test causes.
        m_server->http().clearRequestLog();
    }

    void TearDown() override
    {
        // TearDown also runs when an ASSERT ended SetUp early, so the reader and the settings may
        // not exist yet.
        if (m_reader)
            m_reader->removeEvent();
        // The view points to the reader and the reader to the view model, both without owning
        // them, so they go in this order.
        m_view.reset();
        m_reader.reset();
        m_viewModel.reset();
        // A profile save still under way is finished while the settings and the profile exist.
        if (m_settings)
            runTask(m_settings->flushProfileSave());
        m_settings.reset();
        m_profile.reset();
        m_harness.reset();
        m_server.reset();
    }

    // Lets a test change settings before the view model reads them.
    virtual void adjust() {}
    // Lets a test drive the debounced re-decodes itself.
    virtual Ui::Views::Tabs::Content::ArchiveReader::DelayStarter delayStarter() { return {}; }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return findItem(m_view.get(), name); }
    [[nodiscard]] Ui::Views::Items::ReaderImage *pagedImage() const { return m_reader->pagedImage(); }
    [[nodiscard]] int index() const { return m_viewModel->readerIndex(); }
    [[nodiscard]] int shownPage() const
    {
        const auto content = m_viewModel->readerContent();
        // -1 stands for no spread on show and can't be mistaken for a page.
        return content ? content->page : -1;
    }
    // Nothing of the reader's is running any more.
    [[nodiscard]] bool settled() const { return !m_reader->readerBusy() && !m_reader->changingPage(); }
    bool waitSettled() { return MainWindowHarness::waitFor([this] { return settled(); }); }

    // A failed ASSERT in here leaves only this helper, not the test that called it. The same goes
    // for press() and bookmark().
    void open(int page)
    {
        runTask(m_reader->openReaderAsync(page));
        ASSERT_TRUE(m_reader->readerShown());
        ASSERT_TRUE(settled());
        // Keys are sent to the window and go to the item with focus, so without it press() would
        // not reach the reader.
        ASSERT_TRUE(item(QStringLiteral("ReaderControl"))->hasActiveFocus());
    }

    // A key as the user presses it in the window, then until the turn it started is over.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_harness->window(), key, modifiers);
        ASSERT_TRUE(waitSettled());
    }

    void bookmark(int page)
    {
        // The first-run page the window shows may have let go of the current profile meanwhile.
        m_settings->setProfile(m_profile);
        // Replaces the whole list, so this archive's bookmark is the only one. The view model has
        // to look it up again afterwards.
        m_settings->profile()->setBookmarks({std::make_shared<Shared::Models::BookmarkedArchive>(m_id, page, pageCount)});
        m_viewModel->reloadBookmarkedObject();
        ASSERT_TRUE(m_viewModel->bookmarked());
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<MainWindowHarness> m_harness;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Models::ServerProfile> m_profile;
    std::shared_ptr<Shared::ViewModels::ArchivePageViewModel> m_viewModel;
    std::unique_ptr<Ui::Views::Tabs::Content::ArchiveReader> m_reader;
    std::unique_ptr<QQuickItem> m_view;
    QString m_id;
    QmlWarnings m_warnings;
};

} // namespace Tavrel::Testing
