#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/Tankoubon.h"
#include "Shared/Services/IProgressConflictDialog.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/Support/Tabs/StandInTab.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"

#include <QImage>
#include <QList>

#include <array>
#include <memory>

namespace Tavrel::Testing {

// What the progress-conflict dialog was built with and what the user picks in it.
struct ConflictDialogScript
{
    // Copied into the dialog when it is shown, so a test has to set it before the code under test
    // opens the dialog.
    int choice = -1;
    // One entry per showing, in the order local, server, pages.
    QList<std::array<int, 3>> shown;

    // Returns a reference to the pointer itself, so the fixture can assign through it. It is null
    // outside a running test.
    static ConflictDialogScript *&current()
    {
        static ConflictDialogScript *script = nullptr;
        return script;
    }
};

class ScriptedConflictDialog : public Shared::Services::IProgressConflictDialog
{
public:
    ScriptedConflictDialog(int local, int server, int pages) : m_arguments{local, server, pages} {}

    // Needs current() to be set, as it is dereferenced unchecked. The result is Primary whatever
    // the script says; the scripted pick travels through choice() instead.
    QCoro::Task<Shared::Models::IDialogResult> showAsync(QObject *) override
    {
        ConflictDialogScript &script = *ConflictDialogScript::current();
        script.shown.append(m_arguments);
        m_choice = script.choice;
        co_return Shared::Models::IDialogResult::Primary;
    }
    [[nodiscard]] int choice() const override { return m_choice; }

private:
    std::array<int, 3> m_arguments;
    int m_choice = -1;
};

// Stand-ins for the two kinds the desktop registers no view for, so a test sees what they were opened with.
class ArchiveEditStandIn : public StandInTab
{
public:
    // The base is initialised before m_archive, so arcid is read before the record is moved from.
    explicit ArchiveEditStandIn(Shared::Models::Main::Archive archive)
        : StandInTab(QStringLiteral("Edit_") + archive.arcid)
        , m_archive(std::move(archive))
    {
    }
    [[nodiscard]] const Shared::Models::Main::Archive &archive() const { return m_archive; }

private:
    Shared::Models::Main::Archive m_archive;
};

class TankoubonStandIn : public StandInTab
{
public:
    explicit TankoubonStandIn(Shared::Models::Main::Tankoubon tankoubon)
        : StandInTab(QStringLiteral("Tankoubon_") + tankoubon.id)
        , m_tankoubon(std::move(tankoubon))
    {
    }
    [[nodiscard]] const Shared::Models::Main::Tankoubon &tankoubon() const { return m_tankoubon; }

private:
    Shared::Models::Main::Tankoubon m_tankoubon;
};

// Yields a null image for whatever bytes it gets, so these tests don't depend on decodable pages.
class UndecodedPages : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray, QSize) override { co_return QImage(); }
};

// An archive tab's view model over the fake server's library (loaded into the archive index), connected with the
// key, with a platform that answers as the test says and shows the progress-conflict dialog as scripted.
class ArchiveActionsFixture : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would use members that may not exist.
        if (HasFatalFailure())
            return;
        ConflictDialogScript::current() = &m_conflict;
        m_tabs->mapTabToType<ArchiveEditStandIn, Shared::Models::Main::Archive>(Shared::Models::Tab::ArchiveEdit);
        m_tabs->mapTabToType<TankoubonStandIn, Shared::Models::Main::Tankoubon>(Shared::Models::Tab::Tankoubon);
        m_platform = std::make_shared<RecordingPlatform>();
        m_platform->mapDialogToType<ScriptedConflictDialog, int, int, int>(Shared::Models::Dialog::ProgressConflict);
        m_platform->addSymbol(Shared::Models::Symbol::Favorite, QStringLiteral("glyph-favorite"));
        m_platform->addSymbol(Shared::Models::Symbol::Pictures, QStringLiteral("glyph-pictures"));
        m_images = std::make_shared<Shared::Services::ImagesService>(
            std::make_shared<Shared::Services::StubFilesService>(), std::make_shared<UndecodedPages>());
        // The index has to be filled first, because indexed() below looks the archive up in it.
        reload(true);
        m_viewModel = makeViewModel();
        m_viewModel->setArchive(indexed(firstArchiveId()));
    }

    void TearDown() override
    {
        // The view model goes first, as it was built on the images and platform objects released
        // after it.
        m_viewModel.reset();
        m_images.reset();
        m_platform.reset();
        // m_conflict dies with the fixture, so the static pointer must not outlive it.
        ConflictDialogScript::current() = nullptr;
        // TearDown also runs after a failed SetUp, when the settings may be null. Otherwise
        // pending saves finish before the base takes its parts down.
        if (m_settings)
            run(m_settings->flushProfileSave());
        ArchivesFixture::TearDown();
    }

    [[nodiscard]] std::unique_ptr<Shared::ViewModels::ArchivePageViewModel> makeViewModel()
    {
        return std::make_unique<Shared::ViewModels::ArchivePageViewModel>(m_settings, m_service, m_dispatcher, m_api,
                                                                          m_platform, m_tabs, m_images);
    }

    // The archive as the index holds it.
    [[nodiscard]] Shared::Models::Main::Archive indexed(const QString &id) const
    {
        // A function that returns a value can't use ASSERT, so a missing archive is recorded as a
        // failure and an empty record keeps the test going.
        const auto archive = m_service->getArchive(id);
        EXPECT_TRUE(archive.has_value()) << id.toStdString();
        return archive.value_or(Shared::Models::Main::Archive{});
    }

    // A static category on the server that stands for the bookmarks, known to the archive index.
    QString useBookmarkCategory()
    {
        Tools::FakeCategory category;
        category.name = QStringLiteral("Bookmarks");
        // The link is set on both sides: the server's library and the client's index each hold
        // their own.
        const QString id = m_server->library().addCategory(category);
        m_server->library().setBookmarkLink(id);
        m_service->setBookmarkLink(id);
        return id;
    }

    [[nodiscard]] QStringList categoryMembers(const QString &id) const
    {
        const auto category = m_server->library().category(id);
        return category ? category->archives : QStringList();
    }

    [[nodiscard]] QStringList profileBookmarkIds() const
    {
        QStringList ids;
        for (const auto &bookmark : m_settings->profile()->bookmarks())
            ids << bookmark->archiveID;
        return ids;
    }

    // Requests with this method to the archive's path under /api/archives/<id>.
    [[nodiscard]] qsizetype archiveRequests(const QByteArray &method, const QString &id, const QString &tail) const
    {
        // The tail is joined on as it is, so it needs its own leading slash, as in "/download".
        return requestsTo(method, QStringLiteral("/api/archives/") + id + tail);
    }

    ConflictDialogScript m_conflict;
    std::shared_ptr<RecordingPlatform> m_platform;
    std::shared_ptr<Shared::Services::ImagesService> m_images;
    std::unique_ptr<Shared::ViewModels::ArchivePageViewModel> m_viewModel;
};

} // namespace Tavrel::Testing
