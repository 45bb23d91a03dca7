#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/Tankoubon.h"
#include "Shared/Services/IProgressConflictDialog.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/Services/StubPlatformService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/Support/Tabs/StandInTab.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <QList>
#include <QUrl>
#include <QVariant>

#include <array>
#include <memory>

namespace Tavrel::Testing {

// What the progress-conflict dialog was built with and what the user picks in it.
struct ConflictDialogScript
{
    int choice = -1;
    QList<std::array<int, 3>> shown;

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

// The platform without a desktop, with the English texts of the archive's questions: it answers each question
// with the next scripted answer (None when there is none left) and keeps what it was asked, shown and launched.
class ActionsPlatform : public Shared::Services::StubPlatformService
{
public:
    struct Question
    {
        QString title;
        QString primary;
        QString secondary;
        QString close;
        QVariant content;
    };
    struct OpenedDialog
    {
        Shared::Models::Dialog kind;
        QVariantList arguments;
    };

    ActionsPlatform()
    {
        using Shared::Models::Symbol;
        mapDialogToType<ScriptedConflictDialog, int, int, int>(Shared::Models::Dialog::ProgressConflict);
        addSymbol(Symbol::Favorite, QStringLiteral("glyph-favorite"));
        addSymbol(Symbol::Pictures, QStringLiteral("glyph-pictures"));
    }

    [[nodiscard]] QString getLocalizedString(const QString &key) const override
    {
        static const QHash<QString, QString> english{
            {QStringLiteral("Dialogs/RemoveArchive/Title"), QStringLiteral("Delete {0}")},
            {QStringLiteral("Dialogs/RemoveArchive/PrimaryButtonText"), QStringLiteral("Yes")},
            {QStringLiteral("Dialogs/RemoveArchive/CloseButtonText"), QStringLiteral("No")},
            {QStringLiteral("Dialogs/RemoveArchive/Content"), QStringLiteral("Are you sure you want to delete it?")},
            {QStringLiteral("Dialogs/OpenLink/Title"), QStringLiteral("The app is trying to open...")},
            {QStringLiteral("Dialogs/OpenLink/PrimaryButtonText"), QStringLiteral("Open in browser")},
            {QStringLiteral("Dialogs/OpenLink/SecondaryButtonText"), QStringLiteral("Copy to clipboard")},
            {QStringLiteral("Dialogs/OpenLink/CloseButtonText"), QStringLiteral("Cancel")},
            {QStringLiteral("Tabs/Archive/RemoveBookmark/Title"), QStringLiteral("Remove Bookmark?")},
            {QStringLiteral("Tabs/Archive/RemoveBookmark/PrimaryButtonText"), QStringLiteral("Yes")},
            {QStringLiteral("Tabs/Archive/RemoveBookmark/CloseButtonText"), QStringLiteral("No")},
            {QStringLiteral("Tabs/Archive/AddBookmark/Title"), QStringLiteral("Bookmark Archive?")},
            {QStringLiteral("Tabs/Archive/AddBookmark/PrimaryButtonText"), QStringLiteral("Yes")},
            {QStringLiteral("Tabs/Archive/AddBookmark/CloseButtonText"), QStringLiteral("No")},
        };
        return english.value(key, key);
    }
    QCoro::Task<Shared::Models::IDialogResult> showDialog(std::shared_ptr<Shared::Services::IDialog> dialog) override
    {
        co_return co_await dialog->showAsync(nullptr);
    }
    QCoro::Task<Shared::Models::IDialogResult> openGenericDialog(QString title, QString primary, QString secondary,
                                                                QString close, QVariant content) override
    {
        questions.append({title, primary, secondary, close, content});
        if (hold) {
            // The user takes their time: the question stays open until the test finishes the promise.
            QFuture<void> answered = hold->future();
            hold.reset();
            co_await answered;
        }
        co_return answers.isEmpty() ? Shared::Models::IDialogResult::None : answers.takeFirst();
    }
    QCoro::Task<Shared::Models::IDialogResult> openDialog(Shared::Models::Dialog kind, QVariantList arguments) override
    {
        dialogs.append({kind, arguments});
        co_return Shared::Models::IDialogResult::None;
    }
    QCoro::Task<bool> openInBrowser(QUrl address) override
    {
        launched.append(address);
        co_return true;
    }
    void copyToClipboard(const QString &text) override { copied.append(text); }

    [[nodiscard]] QStringList questionTitles() const
    {
        QStringList titles;
        for (const Question &question : questions)
            titles << question.title;
        return titles;
    }

    QList<Shared::Models::IDialogResult> answers;
    // Keeps the next question open until it is finished.
    std::shared_ptr<QPromise<void>> hold;
    QList<Question> questions;
    QList<OpenedDialog> dialogs;
    QList<QUrl> launched;
    QStringList copied;
};

// Stand-ins for the two kinds the desktop registers no view for, so a test sees what they were opened with.
class ArchiveEditStandIn : public StandInTab
{
public:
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

class UndecodedPages : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray, QSize) override { co_return QImage(); }
};

// An archive tab's view model over the fake server's library (loaded into the archive index), connected with the
// key, with a platform that answers as the test says.
class ArchiveActionsFixture : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        if (HasFatalFailure())
            return;
        ConflictDialogScript::current() = &m_conflict;
        m_tabs->mapTabToType<ArchiveEditStandIn, Shared::Models::Main::Archive>(Shared::Models::Tab::ArchiveEdit);
        m_tabs->mapTabToType<TankoubonStandIn, Shared::Models::Main::Tankoubon>(Shared::Models::Tab::Tankoubon);
        m_platform = std::make_shared<ActionsPlatform>();
        m_images = std::make_shared<Shared::Services::ImagesService>(
            std::make_shared<Shared::Services::StubFilesService>(), std::make_shared<UndecodedPages>());
        reload(true);
        m_viewModel = makeViewModel();
        m_viewModel->setArchive(indexed(firstArchiveId()));
    }

    void TearDown() override
    {
        m_viewModel.reset();
        m_images.reset();
        m_platform.reset();
        ConflictDialogScript::current() = nullptr;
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
        const auto archive = m_service->getArchive(id);
        EXPECT_TRUE(archive.has_value()) << id.toStdString();
        return archive.value_or(Shared::Models::Main::Archive{});
    }

    // A static category on the server that stands for the bookmarks, known to the archive index.
    QString useBookmarkCategory()
    {
        Tools::FakeCategory category;
        category.name = QStringLiteral("Bookmarks");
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
        return requestsTo(method, QStringLiteral("/api/archives/") + id + tail);
    }

    ConflictDialogScript m_conflict;
    std::shared_ptr<ActionsPlatform> m_platform;
    std::shared_ptr<Shared::Services::ImagesService> m_images;
    std::unique_ptr<Shared::ViewModels::ArchivePageViewModel> m_viewModel;
};

} // namespace Tavrel::Testing
