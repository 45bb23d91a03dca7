#pragma once

#include "Shared/Extensions/KeyedAsyncLock.h"
#include "Shared/Models/AppState.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Tavrel::Shared::Services {

class ArchivesService;
class IFilesService;
class SettingsService;
class TabsService;

// The open tabs of the current profile, saved when the program closes, goes to the background or changes
// profile, and reopened later. Each profile has "<UID>.json" in the session folder ("Session" in the roaming
// folder) and, from the second save on, "<UID>.json.old", the session saved before it.
//
// The files are only ever replaced whole (through the files service), and the ".old" copy is taken only from a
// current file that still reads as a session, so neither a crash during a save nor a damaged file can cost the
// last good session. A profile whose UID is not a UUID has no session files. Saves and loads of one profile
// take turns: a load never sees a file half-way through a save's copy and write.
//
// UI thread; the files are read, written and parsed off it.
class SessionService : public QObject
{
    Q_OBJECT
    // Whether the host page shows its restore prompt.
    Q_PROPERTY(bool showRestore READ showRestore WRITE setShowRestore NOTIFY showRestoreChanged)

public:
    // Creates the session folder. Without a usable roaming folder there is none, and nothing is saved or loaded.
    SessionService(std::shared_ptr<IFilesService> files, std::shared_ptr<TabsService> tabs,
                   std::shared_ptr<SettingsService> settings, std::shared_ptr<ArchivesService> archives,
                   QObject *parent = nullptr);
    ~SessionService() override;

    // Empty when there is no session folder.
    [[nodiscard]] QString sessionFolder() const { return m_folder; }
    // The session file of a profile, or none when its UID is not a UUID or there is no session folder.
    [[nodiscard]] std::optional<QString> sessionPath(const QString &uid) const;

    // Saves the state of every open tab, in strip order, as the current profile's session; without a current
    // profile it does nothing. The tabs are asked at once, before anything waits. A failed write of the copy
    // or of the session raises out of the task; the files then hold what they held before.
    QCoro::Task<> suspend();
    // Whether the saved session holds a tab worth reopening: an archive, archive editor or search tab.
    QCoro::Task<bool> hasValidTabs();
    // Reopens the saved archive and search tabs behind the open ones, in the saved order, none selected. An
    // archive that is no longer in the library is skipped; so is a kind without a registered view (the tabs
    // service tells the user).
    QCoro::Task<> restore();

    // The saved session of the current profile, or the one saved before it when the last one cannot be read.
    QCoro::Task<std::optional<Models::AppState>> loadSession();
    // The session in that file; none when there is no such file or it cannot be read or parsed (the failure is
    // reported to the crash reporter). Takes no turn with saves: loadSession() does that.
    QCoro::Task<std::optional<Models::AppState>> deserializeSession(QString path);

    [[nodiscard]] bool showRestore() const { return m_showRestore; }
    void setShowRestore(bool show);

Q_SIGNALS:
    void showRestoreChanging();
    void showRestoreChanged();

private:
    // The current profile's session file, or none (no profile, or a UID that cannot name a file).
    [[nodiscard]] std::optional<QString> currentSessionPath() const;
    [[nodiscard]] Models::AppState snapshotTabs() const;
    QCoro::Task<> keepPreviousSession(QString path);

    std::shared_ptr<IFilesService> m_files;
    std::shared_ptr<TabsService> m_tabs;
    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<ArchivesService> m_archives;
    QString m_folder;
    // Keyed by session file: one save or load of a profile at a time.
    Extensions::KeyedAsyncLock m_turns;
    bool m_showRestore = false;
};

} // namespace Tavrel::Shared::Services
