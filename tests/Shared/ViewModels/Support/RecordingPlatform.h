/*
 * Stands in for the desktop in view model tests: calls that would show, open, copy or navigate are
 * noted in public lists and answered at once from public fields. A test sets the fields before it
 * acts and reads the lists afterwards. Plain questions are the exception, as one can be held open
 * to see what the page does meanwhile. Texts come from a fixed table shared by all instances,
 * while the lists and fields belong to each object.
 */
#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Services/IDialog.h"
#include "Shared/Services/StubPlatformService.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <stdexcept>

namespace Tavrel::Testing {

// The platform without a desktop, as the view models' tests see it: it speaks the English texts of the keys the
// pages ask for (an unknown key comes back as itself), shows mapped dialogs at once, answers each plain question
// with the next scripted answer (`questionAnswer` when none is left) and keeps what it was asked, shown, opened
// and launched.
class RecordingPlatform : public Shared::Services::StubPlatformService
{
public:
    // The members stand in the order of openGenericDialog()'s parameters, and the entries are
    // filled by position; moving one here silently mixes up the texts.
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
    struct PageRequest
    {
        Shared::Models::Pages page;
        Shared::Models::PagesTransition transition;
        // Tells only whether a valid parameter came along; its value is not kept.
        bool hasParameter = false;
    };

    // Returns the text with its placeholders still in it, such as "Version {0}"; filling them in
    // is the caller's part. A key missing from the table is handed back unchanged, so it shows up
    // in a test's output by its own name.
    [[nodiscard]] QString getLocalizedString(const QString &key) const override
    {
        // The first half keeps the switch off by default: without it, looking up an empty key
        // would match the empty field and raise.
        if (!failingKey.isEmpty() && key == failingKey)
            throw std::runtime_error("the string table is damaged");
        return englishTexts().value(key, key);
    }
    // The dialog comes by value, so the coroutine keeps it alive until its showAsync() has
    // finished. It gets no parent window, and the result is the dialog's own, not one from the
    // scripted answers.
    QCoro::Task<Shared::Models::IDialogResult> showDialog(std::shared_ptr<Shared::Services::IDialog> dialog) override
    {
        co_return co_await dialog->showAsync(nullptr);
    }
    // The parameters are values and not references, because the coroutine may wait long after the
    // caller's strings are gone.
    QCoro::Task<Shared::Models::IDialogResult> openGenericDialog(QString title, QString primary, QString secondary,
                                                                QString close, QVariant content) override
    {
        // Noted before any waiting, so a test can look at a question while it is still open.
        questions.append({title, primary, secondary, close, content});
        if (hold) {
            // The user takes their time: the question stays open until the test finishes the promise.
            QFuture<void> answered = hold->future();
            // Gives up the platform's share, so only this one question is held and the next is
            // answered at once. The test must keep a share of its own: if this were the last one,
            // the promise would be destroyed here, unfinished.
            hold.reset();
            co_await answered;
        }
        // Chosen after the wait, so an answer added while the question was open is still used.
        // With one entry in the list, the first question takes it and the second gets
        // questionAnswer.
        co_return answers.isEmpty() ? questionAnswer : answers.takeFirst();
    }
    // The answer is fixed here, and the scripted answers are left untouched for the plain
    // questions.
    QCoro::Task<Shared::Models::IDialogResult> openDialog(Shared::Models::Dialog kind, QVariantList arguments) override
    {
        dialogs.append({kind, arguments});
        co_return Shared::Models::IDialogResult::None;
    }
    // Reports success without starting a browser; the address is kept as it was asked for.
    QCoro::Task<bool> openInBrowser(QUrl address) override
    {
        launched.append(address);
        co_return true;
    }
    void copyToClipboard(const QString &text) override { copied.append(text); }
    void goToPage(Shared::Models::Pages page, Shared::Models::PagesTransition transition,
                  const QVariant &parameter) override
    {
        // A default QVariant() counts as no parameter, whereas one that holds 0 or an empty text
        // counts as given.
        pages.append({page, transition, parameter.isValid()});
    }
    [[nodiscard]] bool animationsEnabled() const override { return animations; }

    // Titles in the order asked, so a test can compare a whole series of questions with one list.
    [[nodiscard]] QStringList questionTitles() const
    {
        QStringList titles;
        for (const Question &question : questions)
            titles << question.title;
        return titles;
    }

    // Answered in turn; then every question gets `questionAnswer`.
    QList<Shared::Models::IDialogResult> answers;
    Shared::Models::IDialogResult questionAnswer = Shared::Models::IDialogResult::None;
    // Keeps the next question open until it is finished.
    std::shared_ptr<QPromise<void>> hold;
    // A key whose look-up raises, to see what a step that raises leaves behind.
    QString failingKey;
    // The desktop's animation switch.
    bool animations = false;

    // These lists grow as long as the object lives and nothing here empties them. A test that
    // counts after a second step has to clear them itself or allow for the earlier entries.
    QList<Question> questions;
    QList<OpenedDialog> dialogs;
    QList<QUrl> launched;
    QStringList copied;
    QList<PageRequest> pages;

private:
    // Built at the first look-up and kept until the program ends, so the reference stays valid for
    // all callers and all instances.
    static const QHash<QString, QString> &englishTexts()
    {
        // The spaces and placeholders are part of the texts. "Status:" and " Running" are separate
        // entries that together read "Status: Running", and {0:X} asks for hexadecimal digits, so
        // 255 is shown as FF. Tests compare with these exact words, so a change here has to be
        // made in their expectations as well.
        static const QHash<QString, QString> texts{
            // Loading page
            {QStringLiteral("Pages/LoadingPage/InvalidAddress"), QStringLiteral("An invalid address was detected")},
            {QStringLiteral("Pages/LoadingPage/InvalidAddressSub"), QStringLiteral("This should never happen")},
            {QStringLiteral("Pages/LoadingPage/NoConnection"),
             QStringLiteral("Unable to connect... Please select another profile")},
            {QStringLiteral("Pages/LoadingPage/NoConnectionLocalHost"),
             QStringLiteral("Unable to connect... Make sure the app has localhost access")},
            {QStringLiteral("Pages/LoadingPage/NoConnectionLocalHostSub"),
             QStringLiteral("Check Profile->Edit for more information")},
            {QStringLiteral("Pages/LoadingPage/InvalidKey"), QStringLiteral("Invalid or missing API key")},
            {QStringLiteral("Pages/LoadingPage/InstanceNotSupported"),
             QStringLiteral("Version {0} not supported. Please update your LANraragi instance to {1}")},
            {QStringLiteral("Pages/LoadingPage/ClientNotSupported"),
             QStringLiteral("Version {0} not supported. Please update the app to a newer version")},
            {QStringLiteral("Pages/LoadingPage/ClientRange"), QStringLiteral("LANraragi supported range {0} - {1}")},
            {QStringLiteral("Pages/LoadingPage/UpdateErrorCode"), QStringLiteral("Error code 0x{0:X}")},
            // Archive tab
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
            {QStringLiteral("Tabs/Archive/ExtractionFailed"),
             QStringLiteral("The server could not extract this archive's pages")},
            // Bookmarks tab
            {QStringLiteral("Tabs/Bookmarks/MigrateDialog/Title"), QStringLiteral("Missing bookmark category link")},
            {QStringLiteral("Tabs/Bookmarks/MigrateDialog/Content"),
             QStringLiteral("A bookmark category link has not been configured, please assign one first in Settings "
                            "-> Reader -> Bookmarks and then try again.")},
            {QStringLiteral("Tabs/Bookmarks/MigrateDialog/PrimaryButtonText"), QStringLiteral("Ok")},
            {QStringLiteral("Tabs/Bookmarks/MigrationCompleted"), QStringLiteral("Bookmarks migration completed")},
            {QStringLiteral("Tabs/Bookmarks/MigrationFailed"),
             QStringLiteral("{0} of {1} bookmarks could not be migrated")},
            // Settings page
            {QStringLiteral("Settings/Profiles/RemoveDialog/Content"),
             QStringLiteral("Do you want to remove \"{0}\"?")},
            {QStringLiteral("Settings/Server/WorkerStatus/Text"), QStringLiteral("Status:")},
            {QStringLiteral("Settings/Server/WorkerRunning/Text"), QStringLiteral(" Running")},
            {QStringLiteral("Settings/Server/WorkerStopped/Text"), QStringLiteral(" Stopped")},
            {QStringLiteral("Settings/Server/WorkerUnknown/Text"), QStringLiteral(" Unknown")},
            {QStringLiteral("Settings/Updates/NotesUnavailable"), QStringLiteral("Release notes unavailable")},
            {QStringLiteral("Settings/Updates/Version/Title"), QStringLiteral("Version {0}")},
            {QStringLiteral("Settings/Updates/Found/Title"), QStringLiteral("An update is available")},
        };
        return texts;
    }
};

} // namespace Tavrel::Testing
