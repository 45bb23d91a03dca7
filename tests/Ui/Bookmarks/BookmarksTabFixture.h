/*
 * Opens the host page for tests of the bookmarks tab, with the generic dialog and the file dialogs
 * answered by the test. SetUp resets the platform's static record, runs the base set-up, installs
 * the dialog handlers and a notification recipient, and only then opens the page with its
 * bookmarks; TearDown removes the hooks before the base cleans up. A test sets its answers first,
 * acts, and then reads what was asked, requested or notified from the lists.
 */
#pragma once

#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/ServerProfile.h"
#include "Ui/Services/FileDialogService.h"
#include "Ui/Views/Tabs/BookmarksTab.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QFile>
#include <QFileInfo>

namespace Tavrel::Testing {

// The desktop platform whose generic dialog answers as the test says, noting what it was asked and which pages
// were requested.
class ScriptedGenericDialogPlatform : public RecordingDesktopPlatform
{
public:
    struct Asked
    {
        QString title;
        QString primary;
        QString secondary;
        QString close;
        QString content;
    };

    using RecordingDesktopPlatform::RecordingDesktopPlatform;

    // Shows nothing and finishes with the answer set at that moment, so a test has to set it
    // before the dialog is asked for. The content is kept as text, which is empty for a QVariant
    // that does not convert to a string.
    QCoro::Task<Shared::Models::IDialogResult> openGenericDialog(QString title, QString primaryText,
                                                                QString secondaryText, QString closeText,
                                                                QVariant content) override
    {
        asked.append({title, primaryText, secondaryText, closeText, content.toString()});
        co_return answer;
    }

    void goToPage(Shared::Models::Pages page, Shared::Models::PagesTransition transition,
                  const QVariant &parameter) override
    {
        // The request is noted before the base class handles it, so the base's own behaviour stays
        // in place. The parameter is not noted.
        pages.append({page, transition});
        RecordingDesktopPlatform::goToPage(page, transition, parameter);
    }

    // Static because the platform is registered by its type and the test holds no instance to set.
    // The values therefore outlive a test, and SetUp has to reset them.
    static inline Shared::Models::IDialogResult answer = Shared::Models::IDialogResult::None;
    static inline QList<Asked> asked;
    static inline QList<std::pair<Shared::Models::Pages, Shared::Models::PagesTransition>> pages;
};

// What a notification found when it arrived: its text and whether the file named in the test existed then.
struct SeenNotification
{
    // With no watched file, or one that cannot be opened, the bytes stay empty; fileExisted tells
    // a file that is there but empty from one that is absent.
    Shared::Messages::Notification notification;
    bool fileExisted = false;
    QByteArray fileBytes;
};

// The host page against the fake server with two of its three archives bookmarked in the profile, and
// stand-ins for the file dialogs.
class BookmarksTabFixture : public HostTabPageFixture
{
protected:
    void configure(Shared::Services::ServiceCollection &services) override
    {
        using namespace Shared::Services;
        services.replaceSingleton<PlatformService, ScriptedGenericDialogPlatform, TabsService, IEntryPoint>();
    }

    void SetUp() override
    {
        // Reset before the base set-up, so that whatever start-up asks for lands in fresh lists
        // and not among the previous test's entries.
        ScriptedGenericDialogPlatform::answer = Shared::Models::IDialogResult::None;
        ScriptedGenericDialogPlatform::asked.clear();
        ScriptedGenericDialogPlatform::pages.clear();
        HostTabPageFixture::SetUp();
        // A fatal assertion only leaves the function it is in, so without this check the code
        // below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The answer is read when the dialog is asked for, not when the handler is installed, so a
        // test can change it between two dialogs. The options are noted first.
        Ui::Services::FileDialogService::setSaveHandler([this](Ui::Services::SaveFileOptions options) -> QCoro::Task<QString> {
            m_saveAsked.append(options);
            co_return QString(m_saveAnswer);
        });
        Ui::Services::FileDialogService::setOpenHandler([this](Ui::Services::OpenFileOptions options) -> QCoro::Task<QString> {
            m_openAsked.append(options);
            co_return QString(m_openAnswer);
        });
        Shared::Messages::Messenger::defaultInstance().registerRecipient<Shared::Messages::ShowNotification>(
            &m_recipient, [this](QObject &, const Shared::Messages::ShowNotification &message) {
                SeenNotification seen;
                seen.notification = message.value();
                // The file is looked at while the notification is being delivered, not after the
                // test's wait. A success message sent before the file was complete would show up
                // here as a missing file or short bytes.
                if (!m_watchedFile.isEmpty()) {
                    seen.fileExisted = QFileInfo::exists(m_watchedFile);
                    QFile file(m_watchedFile);
                    if (file.open(QIODevice::ReadOnly))
                        seen.fileBytes = file.readAll();
                }
                m_notifications.append(seen);
            });
        openHostPage([this] {
            const auto archives = m_server->library().archives();
            // The third archive comes before the first, the reverse of the library's order, so a
            // test can tell the profile's order from the library's. The second stays without a
            // bookmark. The pages differ too, 1 and 0.
            m_settings->profile()->setBookmarks({
                std::make_shared<Shared::Models::BookmarkedArchive>(archives[2].id, 1, archives[2].pageCount),
                std::make_shared<Shared::Models::BookmarkedArchive>(archives[0].id, 0, archives[0].pageCount),
            });
        });
    }

    void TearDown() override
    {
        // The messenger and the dialog handlers outlive the fixture while their lambdas hold its
        // pointer, so they are cut off before anything is torn down.
        Shared::Messages::Messenger::defaultInstance().unregisterAll(&m_recipient);
        Ui::Services::FileDialogService::setSaveHandler({});
        Ui::Services::FileDialogService::setOpenHandler({});
        HostTabPageFixture::TearDown();
    }

    // Opens the bookmarks tab in front and waits for its view.
    Ui::Views::Tabs::BookmarksTab *openBookmarks()
    {
        m_tabs->openTab(Shared::Models::Tab::Bookmarks, true, {});
        Ui::Views::Tabs::BookmarksTab *tab = nullptr;
        // The cast gives null until a tab of that id and type exists, so the wait covers three
        // things: the tab is there, it is the current one, and its view is shown.
        const bool shown = spinUntil([&] {
            tab = dynamic_cast<Ui::Views::Tabs::BookmarksTab *>(m_tabs->getTabFromId(QStringLiteral("Bookmarks")).get());
            return tab && m_tabs->currentTab().get() == tab && isShown(QStringLiteral("BookmarksView"));
        });
        // This failure is not fatal and the test runs on, so callers have to check for null.
        EXPECT_TRUE(shown);
        return shown ? tab : nullptr;
    }

    // The ids of the archives the grid shows, in order.
    [[nodiscard]] QStringList shownArchives(Ui::Views::Tabs::BookmarksTab *tab) const
    {
        // Read from the tab's list model and not from the drawn cards, so rows scrolled out of
        // view count too.
        QStringList ids;
        const auto *list = tab->tabContent()->archiveList();
        for (int row = 0; row < list->count(); ++row)
            ids << list->at(row).arcid;
        return ids;
    }

    // The bookmarks held by the profile as "id:page/total", in the profile's order; the first one
    // set up reads as its id followed by ":1/" and its page count.
    [[nodiscard]] QStringList profileBookmarks() const
    {
        QStringList out;
        for (const auto &bookmark : m_settings->profile()->bookmarks())
            out << QStringLiteral("%1:%2/%3").arg(bookmark->archiveID).arg(bookmark->page).arg(bookmark->totalPages);
        return out;
    }

    // Stands for the fixture at the messenger: notifications are registered under its address and
    // removed by it.
    QObject m_recipient;
    QList<SeenNotification> m_notifications;
    // Has to be set before the action under test; while it is empty, notifications are recorded
    // without looking at any file.
    QString m_watchedFile;
    QList<Ui::Services::SaveFileOptions> m_saveAsked;
    QList<Ui::Services::OpenFileOptions> m_openAsked;
    QString m_saveAnswer;
    QString m_openAnswer;
};

} // namespace Tavrel::Testing
