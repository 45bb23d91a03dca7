/*
 * Keeps the user's settings and the list of server profiles. Settings are not cached here: getters
 * and setters go to the storage service under text keys, in either its local or its roamed part.
 * The profiles are held in memory behind a mutex; init() reads them from a JSON file, runs the
 * upgrades and picks the current profile by its stored UID. Later changes to the list ask for a
 * throttled save that writes the whole list, and such requests are dropped until init() has loaded
 * it. Signals are sent after the mutexes are released, since a receiver may call a getter that
 * takes them.
 */
#include "Shared/Services/SettingsService.h"

#include "Shared/Extensions/DamagedFile.h"
#include "Shared/Extensions/NotRx.h"
#include "Shared/Extensions/PathSafety.h"
#include "Shared/Extensions/SaveFileLeftovers.h"
#include "Shared/Json/Json.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/EventsService.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/KeyNotFoundError.h"
#include "Shared/Services/PlatformService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace Tavrel::Shared::Services {

using Models::ServerProfile;

namespace {

Q_LOGGING_CATEGORY(lcSettings, "tavrel.settings")

using ProfileList = QList<std::shared_ptr<ServerProfile>>;

// The dictionaries' versions after the upgrade; the steps run up to one below them.
constexpr int currentLocalVersion = 4;
// For example, a stored roamed version of 1 runs steps 1 and 2 and is then stored as 3.
constexpr int currentRoamedVersion = 3;

// The first key belongs to the local settings. The second belongs to the roamed ones and is used
// only by the upgrade.
const QString profilesPathKey = QStringLiteral("ProfilesPathLocation");
const QString legacyProfilesKey = QStringLiteral("Profiles");

// True when a setting holds exactly this value, of this very type: then storing it again would only rewrite the
// files as they are.
bool holds(const QVariant &stored, const QVariant &value)
{
    // QVariant's own comparison treats numbers of different types as equal, so without the type
    // check an int 4 would match a double 4.0.
    return stored.metaType() == value.metaType() && stored == value;
}

void warn(const QString &title, const QString &content)
{
    // Something the user had is gone or kept aside: the bar stays until it is closed.
    Messages::ShowNotification::sendOrKeep(title, content, 0, Messages::NotificationSeverity::Warning);
}

// An empty list is a valid outcome, so success has a flag of its own; error is filled only when ok
// is false.
struct ParsedProfiles
{
    bool ok = false;
    ProfileList profiles;
    QString error;
};

ParsedProfiles parseProfiles(const QString &text)
{
    Json::Result<ProfileList> read = Json::read<ProfileList>(text.toUtf8());
    ParsedProfiles parsed;
    if (read.failed()) {
        parsed.error = read.error();
        return parsed;
    }
    parsed.ok = true;
    // A read can be neither failed nor ok. It then counts as good text that holds no profiles.
    if (read.ok())
        parsed.profiles = read.take();
    // A null in the array is no profile.
    parsed.profiles.removeAll(nullptr);
    return parsed;
}

struct ProfilesFileRead
{
    ProfileList profiles;
    // The file is there but could not be used, nor kept aside: nothing may be written over it.
    bool held = false;
    // Text to show to the user; empty when there is nothing to tell.
    QString warning;
};

// Reads the profiles file. A missing file is an empty list; a file that cannot be read or parsed is kept aside
// and is an empty list too, with a warning for the user.
QCoro::Task<ProfilesFileRead> readProfilesFile(std::shared_ptr<IFilesService> files, QString path)
{
    ProfilesFileRead result;
    if (!files)
        co_return result;
    QString text;
    QString reason;
    bool read = true;
    try {
        text = co_await files->readFile(path);
    } catch (const FileAccessError &error) {
        // FileAccessError brings a reason of its own; other exceptions have only their what()
        // text. Either way the flag sends the code on to the check for a missing file.
        read = false;
        reason = error.reason();
    } catch (const std::exception &error) {
        read = false;
        reason = QString::fromLocal8Bit(error.what());
    }
    if (read) {
        // A blank file counts as an empty list, not as a damaged one: it is not moved aside and
        // there is no warning.
        if (text.trimmed().isEmpty())
            co_return result;
        ParsedProfiles parsed = parseProfiles(text);
        if (parsed.ok) {
            result.profiles = std::move(parsed.profiles);
            co_return result;
        }
        reason = parsed.error;
    } else if (!QFileInfo::exists(path)) {
        // The read failed because there is no file, as on a first start. Nothing can be lost, so
        // there is no warning and saving stays allowed.
        co_return result;
    }

    qCWarning(lcSettings) << "the profiles file cannot be used:" << reason;
    // It may hold API keys.
    const QString aside =
        QFileInfo(path).isFile() ? Extensions::DamagedFile::moveAside(path, FileMode::OwnerOnly).path : QString();
    // Empty when the move failed, and also when the path is no regular file, such as a folder, for
    // which no move is tried.
    if (aside.isEmpty()) {
        result.held = true;
        result.warning = QStringLiteral("The profiles file %1 could not be read (%2) and could not be kept aside. "
                                        "Tavrel starts without profiles and leaves the file as it is; changes "
                                        "to profiles are not saved until the next start.")
                             .arg(path, reason);
    } else {
        result.warning = QStringLiteral("The profiles file could not be read (%1). It was kept as %2, and Tavrel "
                                        "starts without profiles.")
                             .arg(reason, aside);
    }
    co_return result;
}

} // namespace

// Reads no profiles: the list is empty until init() has run. The storage service is required. The
// files, platform and events services may be null, and the work that needs them is then left out.
SettingsService::SettingsService(std::shared_ptr<ISettingsStorageService> storage,
                                 std::shared_ptr<IFilesService> files, std::shared_ptr<PlatformService> platform,
                                 std::shared_ptr<EventsService> events, QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_files(std::move(files))
    , m_platform(std::move(platform))
    , m_events(std::move(events))
    // Runs on this object's thread: the profiles are read for the file where they are changed.
    , m_saveProfiles(Extensions::NotRx::createThrottledEvent([this] { return saveProfilesNow(); }, this))
{
}

SettingsService::~SettingsService()
{
    // The save callback captures a bare this, so the event is disposed of while the object is
    // still whole.
    m_saveProfiles.dispose();
}

// Call once at the start, before profiles are used. The order inside matters: the list is loaded,
// then saves are allowed, then the upgrades run on the list, and last the stored UID is looked up
// among the upgraded profiles.
QCoro::Task<> SettingsService::init()
{
    // Turns null if the service is destroyed during the read; no member is used after the wait
    // before this has been checked.
    QPointer<SettingsService> self(this);
    // Only in the program's own folder: a file the user placed elsewhere lies among files of theirs.
    if (m_files && QDir::isAbsolutePath(defaultProfilesPath()) && profilesPathLocation() == defaultProfilesPath())
        Extensions::SaveFileLeftovers::removeBeside(defaultProfilesPath());
    ProfilesFileRead file = co_await readProfilesFile(m_files, profilesPathLocation());
    if (!self)
        co_return;
    // While this is set, saveProfilesNow() writes nothing. A successful moveProfilesTo() clears
    // it.
    m_profilesFileHeld = file.held;
    if (!file.warning.isEmpty())
        warn(QStringLiteral("Profiles could not be loaded"), file.warning);
    replaceProfiles(std::move(file.profiles));
    // Opens the gate in requestProfileSave(). Set before the list is in place, it would let a save
    // write an empty list over the user's file.
    m_profilesLoaded.store(true);

    // Settings come first: a step of the roamed upgrade can replace the whole profile list, and
    // the new profiles must then pass through upgradeProfiles() too.
    upgradeSettings();
    upgradeProfiles();
    // One request covers both upgrades and is made whether or not they changed anything.
    requestProfileSave();

    // Read after the upgrades, which may have stored a new UID for this profile.
    const QString uid = m_storage->getObjectLocal<QString>(profileUidKey());
    if (uid.isNull())
        co_return;
    std::shared_ptr<ServerProfile> current;
    for (const std::shared_ptr<ServerProfile> &candidate : profiles()) {
        if (candidate->uid() == uid) {
            current = candidate;
            break;
        }
    }
    // When no profile has the stored UID, this passes null: no profile is current, and the stored
    // UID stays as it is.
    setProfile(std::move(current));
}

void SettingsService::upgradeSettings()
{
    upgradeLocalSettings();
    upgradeRoamedSettings();
}

// Runs the missing steps one by one, so a step may rely on those before it. A stored version of 2,
// for example, runs steps 2 and 3, which drop "SwitchTabArchive" and "ImageCaching".
void SettingsService::upgradeLocalSettings()
{
    // A version below 0 counts from 0; one above the last runs nothing.
    for (int step = std::max(settingsVersionLocal(), 0); step < currentLocalVersion; ++step) {
        switch (step) {
        case 0:
            // The old value is read and stored under its new key before the old key goes. The
            // fallback of 200 is the same as in keyboardScroll().
            setKeyboardScroll(m_storage->getObjectLocal<int>(200, QStringLiteral("SpacebarScroll")));
            m_storage->deleteObjectLocal(QStringLiteral("SpacebarScroll"));
            break;
        // This step and the two after it only drop a key; no value is carried over.
        case 1:
            m_storage->deleteObjectLocal(QStringLiteral("ArchivesPerPage"));
            break;
        case 2:
            m_storage->deleteObjectLocal(QStringLiteral("SwitchTabArchive"));
            break;
        case 3:
            m_storage->deleteObjectLocal(QStringLiteral("ImageCaching"));
            break;
        default:
            break;
        }
    }
    // Every start comes here, and a store rewrites both settings files: only a version that differs is stored.
    if (!holds(m_storage->localValue(QStringLiteral("SettingsVersionLocal")), currentLocalVersion))
        setSettingsVersionLocal(currentLocalVersion);
}

void SettingsService::upgradeRoamedSettings()
{
    // Step 0 has no case and ends in the default, so versions 0 and 1 do the same work.
    for (int step = std::max(settingsVersionRoamed(), 0); step < currentRoamedVersion; ++step) {
        switch (step) {
        case 1:
            readLegacyProfiles();
            break;
        case 2:
            // The value moves to the key behind openPrevOrNext(), with the same fallback of false;
            // the old key is deleted only afterwards.
            setOpenPrevOrNext(m_storage->getObjectRoamed<bool>(false, QStringLiteral("OpenNextArchive")));
            m_storage->deleteObjectRoamed(QStringLiteral("OpenNextArchive"));
            break;
        default:
            break;
        }
    }
    // A version above the last ran no step, but it differs too, so it is stored back as the last
    // one.
    if (!holds(m_storage->roamedValue(QStringLiteral("SettingsVersionRoamed")), currentRoamedVersion))
        setSettingsVersionRoamed(currentRoamedVersion);
}

void SettingsService::readLegacyProfiles()
{
    // Old versions kept the profiles as one JSON text in the roaming settings; it replaces the file's list,
    // which the save at the end of init() then writes.
    const QVariant stored = m_storage->roamedValue(legacyProfilesKey);
    const QString text = m_storage->getObjectRoamed<QString>(legacyProfilesKey);
    // A value that is there but yields no text counts as damaged. With no value at all, stored is
    // invalid and nothing is reported.
    bool damaged = stored.isValid() && text.isNull();
    // Blank text is not damage: the list read from the file stays and no warning is given.
    if (!text.trimmed().isEmpty()) {
        ParsedProfiles parsed = parseProfiles(text);
        if (parsed.ok) {
            replaceProfiles(std::move(parsed.profiles));
        } else {
            damaged = true;
            qCWarning(lcSettings) << "the profiles of an older version cannot be read:" << parsed.error;
        }
    }
    if (damaged) {
        warn(QStringLiteral("Old profiles could not be loaded"),
             QStringLiteral("The profiles that an older version of Tavrel kept in its settings are damaged and "
                            "were left out. The profiles file is used as it was."));
    }
    // Deleted in the damaged case too, so the same warning does not come back through this key.
    m_storage->deleteObjectRoamed(legacyProfilesKey);
}

// Brings the profiles to version 2 and gives each one a canonical UID that no other has. In a list
// with the UIDs X, X and "abc", where X is canonical, the first profile keeps X and the other two
// get new UIDs. Saving is left to init().
void SettingsService::upgradeProfiles()
{
    QSet<QString> seen;
    // Unusable UID -> its replacement, so that "ProfileUID" follows the profile.
    QHash<QString, QString> replaced;
    for (const std::shared_ptr<ServerProfile> &profile : profiles()) {
        // The two checks follow each other rather than exclude each other, so a profile at version
        // 0 passes through both and ends at 2.
        if (profile->version() == 0) {
            profile->setBookmarks({});
            profile->setVersion(1);
        }
        if (profile->version() == 1) {
            profile->setMarkedAsNonDuplicated({});
            profile->setVersion(2);
        }
        // The UID names the profile's cache folder and session files: a text that is not a canonical UUID,
        // or one that another profile already has, would reach files that are not this profile's own.
        const QString uid = profile->uid();
        if (ServerProfile::isCanonicalUid(uid) && !seen.contains(uid)) {
            seen.insert(uid);
            continue;
        }
        QString fresh = ServerProfile::newUid();
        // Compares only with the UIDs of earlier profiles; a later profile with the same one is
        // replaced when its turn comes.
        while (seen.contains(fresh))
            fresh = ServerProfile::newUid();
        // A canonical duplicate is not noted, because the first profile still has that UID and
        // "ProfileUID" must keep pointing to it. If several profiles share one unusable UID, the
        // replacement of the first is the one remembered.
        if (!seen.contains(uid) && !replaced.contains(uid))
            replaced.insert(uid, fresh);
        qCInfo(lcSettings) << "a profile whose UID could not name its files got a new one";
        profile->setUid(fresh);
        seen.insert(fresh);
    }
    // Moves the stored choice along with its profile, so that init() still finds it under the new
    // UID.
    const QString storedUid = m_storage->getObjectLocal<QString>(profileUidKey());
    if (!storedUid.isNull() && replaced.contains(storedUid))
        m_storage->storeObjectLocal(profileUidKey(), replaced.value(storedUid));
}

// Swaps the whole list but asks for no save, which is the caller's part.
void SettingsService::replaceProfiles(ProfileList profiles)
{
    {
        // The inner block ends the lock before the signals: a receiver that calls profiles() would
        // otherwise wait for a mutex this thread holds.
        QMutexLocker lock(&m_profilesMutex);
        m_profiles = std::move(profiles);
    }
    Q_EMIT profilesChanged();
    Q_EMIT profilesAvailableChanged();
}

// Returns a copy of the list, so callers can loop over it without the lock while profiles are
// added or removed. The profile objects themselves are shared, not copied.
QList<std::shared_ptr<ServerProfile>> SettingsService::profiles() const
{
    QMutexLocker lock(&m_profilesMutex);
    return m_profiles;
}

// Gives bare pointers without ownership. They stay valid only while the list or another holder
// keeps the profiles alive, so fetch them again after profilesChanged().
QList<QObject *> SettingsService::profileObjects() const
{
    QList<QObject *> objects;
    for (const std::shared_ptr<ServerProfile> &profile : profiles())
        objects.append(profile.get());
    return objects;
}

bool SettingsService::profilesAvailable() const
{
    QMutexLocker lock(&m_profilesMutex);
    return !m_profiles.isEmpty();
}

// Guarded by a mutex of its own, apart from the list's. The returned pointer keeps the profile
// alive even if another one becomes current meanwhile.
std::shared_ptr<ServerProfile> SettingsService::profile() const
{
    QMutexLocker lock(&m_profileMutex);
    return m_profile;
}

// Null clears the current profile in memory only and leaves the stored UID alone. The UID is
// stored before the comparison below, so it is written even when the profile itself counts as
// unchanged.
void SettingsService::setProfile(std::shared_ptr<ServerProfile> profile)
{
    // The start makes the stored profile current again: that needs no write.
    if (profile && !holds(m_storage->localValue(profileUidKey()), profile->uid()))
        m_storage->storeObjectLocal(profileUidKey(), profile->uid());
    {
        QMutexLocker lock(&m_profileMutex);
        // Two profiles that ServerProfile's own comparison finds equal count as the same one: the
        // earlier object stays current and no signal is sent.
        const bool same = (!m_profile && !profile) || (m_profile && profile && *m_profile == *profile);
        if (same)
            return;
        m_profile = std::move(profile);
    }
    Q_EMIT profileChanged();
}

// Takes a bare pointer and looks for its owner in the list by address. Wrapping the pointer in a
// new shared_ptr would give the object a second, independent owner.
void SettingsService::setProfileObject(ServerProfile *profile)
{
    if (!profile) {
        setProfile(nullptr);
        return;
    }
    for (const std::shared_ptr<ServerProfile> &candidate : profiles()) {
        if (candidate.get() == profile) {
            setProfile(candidate);
            return;
        }
    }
    // The current profile stays as it was.
    qCWarning(lcSettings) << "a profile that is not in the list cannot become current";
}

// Adds at the end of the list without looking for an equal profile. The returned object is the one
// in the list, and it does not become current here.
std::shared_ptr<ServerProfile> SettingsService::addProfile(const QString &name, const QString &address,
                                                           const QString &apiKey, bool integration)
{
    auto profile = std::make_shared<ServerProfile>(name, address, apiKey, integration);
    {
        QMutexLocker lock(&m_profilesMutex);
        m_profiles.append(profile);
    }
    Q_EMIT profilesChanged();
    // Nothing was removed, so this only asks for the save and sends the availability signal.
    afterProfileListChange({});
    return profile;
}

void SettingsService::modifyProfile(const QString &uid, const QString &name, const QString &address,
                                    const QString &apiKey, bool integration)
{
    // Found in a copy of the list; this pointer keeps the profile alive even if it is removed
    // meanwhile.
    std::shared_ptr<ServerProfile> found;
    for (const std::shared_ptr<ServerProfile> &profile : profiles()) {
        if (profile->uid() == uid) {
            found = profile;
            break;
        }
    }
    // Raised before any field is set, so an unknown UID changes nothing.
    if (!found)
        throw KeyNotFoundError(QStringLiteral("No profile has the UID \"%1\".").arg(uid));
    found->setName(name);
    found->setServerAddress(address);
    found->setServerApiKey(apiKey);
    found->setIntegration(integration);
    // Called after all four fields are set, so a receiver does not see a half-changed profile. The
    // list itself is the same, so profilesChanged() is not sent.
    found->notifyChanged();
    requestProfileSave();
}

// Gives false for an unknown UID, without a signal or a save. If the removed profile is the
// current one it remains current until setProfile() is called.
bool SettingsService::removeProfile(const QString &uid)
{
    std::shared_ptr<ServerProfile> removed;
    {
        QMutexLocker lock(&m_profilesMutex);
        const auto it = std::find_if(m_profiles.begin(), m_profiles.end(),
                                     [&uid](const std::shared_ptr<ServerProfile> &p) { return p->uid() == uid; });
        if (it == m_profiles.end())
            return false;
        // Taken before the erase: the list may hold the last reference, and the UID is still
        // needed to find the files.
        removed = *it;
        m_profiles.erase(it);
    }
    Q_EMIT profilesChanged();
    afterProfileListChange({removed});
    return true;
}

// The common end of adding and removing. It expects the list to be changed already, since it
// compares the removed profiles with those that remain.
void SettingsService::afterProfileListChange(const ProfileList &removed)
{
    requestProfileSave();
    QStringList failures;
    const ProfileList remaining = profiles();
    for (const std::shared_ptr<ServerProfile> &profile : removed) {
        const QString uid = profile->uid();
        // Another profile may have the same UID and therefore the same files, which must then
        // stay.
        const bool stillUsed = std::any_of(remaining.cbegin(), remaining.cend(),
                                           [&uid](const std::shared_ptr<ServerProfile> &p) { return p->uid() == uid; });
        if (!stillUsed)
            failures += deleteProfileFiles(uid);
    }
    // The profile is gone from the list either way; what is left on disk is said, not raised, so the caller
    // still closes the tabs and leaves for the first-run page.
    if (!failures.isEmpty()) {
        warn(QStringLiteral("Files of the removed profile remain"),
             QStringLiteral("These could not be deleted: %1").arg(failures.join(QStringLiteral(", "))));
    }
    Q_EMIT profilesAvailableChanged();
}

// Deletes the profile's metadata folder and its session files, and returns the paths that could
// not be deleted. An empty list also means that there was nothing to delete.
QStringList SettingsService::deleteProfileFiles(const QString &uid) const
{
    if (!m_files)
        return {};
    // The UID becomes part of paths that are deleted with everything below them, so nothing but a
    // canonical one is accepted.
    if (!ServerProfile::isCanonicalUid(uid)) {
        qCWarning(lcSettings) << "the files of a profile whose UID cannot name a file are left alone";
        return {};
    }
    QStringList failures;
    if (const std::optional<QString> folder =
            Extensions::PathSafety::joinUnder(m_files->localFolder(), QStringLiteral("Metadata"), uid)) {
        const QFileInfo info(*folder);
        // Asked before isDir(), which follows links and would treat a link to a folder as the
        // folder itself.
        if (info.isSymLink()) {
            // The link is the profile's; what it points to is not.
            if (!QFile::remove(*folder))
                failures.append(*folder);
        } else if (info.isDir() && !QDir(*folder).removeRecursively()) {
            failures.append(*folder);
        }
    }
    // These names must stay the same as those SessionService writes: "<UID>.json" and
    // "<UID>.json.old" in "Session".
    if (const std::optional<QString> session = Extensions::PathSafety::joinUnder(
            m_files->roamingFolder(), QStringLiteral("Session"), uid + QStringLiteral(".json"))) {
        for (const QString &file : {*session, *session + QStringLiteral(".old")}) {
            const QFileInfo info(file);
            // exists() follows links and is false for one whose target is gone, so links are asked
            // about separately. A missing file is no failure, and a folder of that name is left
            // alone.
            if ((info.exists() || info.isSymLink()) && !info.isDir() && !QFile::remove(file))
                failures.append(file);
        }
    }
    return failures;
}

void SettingsService::requestProfileSave()
{
    // Before init() has loaded the list, a save would put an incomplete list over the file.
    if (!m_profilesLoaded.load())
        return;
    m_saveProfiles.invoke();
}

// Waits for saves already asked for; it does not ask for one itself. A caller that changed a
// profile directly has to call requestProfileSave() first.
QCoro::Task<> SettingsService::flushProfileSave()
{
    // A copy held by the coroutine, so the wait does not depend on the member of an object that
    // may go meanwhile.
    const Extensions::Throttle throttle = m_saveProfiles;
    co_await throttle.waitIdle();
}

QCoro::Task<> SettingsService::saveProfilesNow()
{
    // With a held file the changes stay in memory only, as the warning at the start told the user.
    if (!m_files || m_profilesFileHeld)
        co_return;
    // The service may be gone when the write ends: nothing of it is used then but through `self`.
    const std::shared_ptr<IFilesService> files = m_files;
    QPointer<SettingsService> self(this);
    // Fixed before the wait, so a failure message names the file that was really tried, even if
    // the location changes meanwhile.
    const QString path = profilesPathLocation();
    QString failure;
    // Failures end here, as a report and a message; none of them leaves the task through this
    // block.
    try {
        Json::Result<QByteArray> text = Json::tryWrite(profiles());
        if (!text.ok())
            throw std::runtime_error("the profiles cannot be written as JSON: " + text.error().toStdString());
        // Only the owner may read the file, as it can hold API keys.
        co_await files->writeFileBytes(path, text.take(), FileMode::OwnerOnly);
    } catch (const FileAccessError &error) {
        // Has to be called inside the handler, while the exception is still the current one.
        CrashReporter::captureCurrent(QStringLiteral("profile save"));
        failure = error.reason();
    } catch (const std::exception &error) {
        CrashReporter::captureCurrent(QStringLiteral("profile save"));
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        CrashReporter::captureCurrent(QStringLiteral("profile save"));
        failure = QStringLiteral("an unknown failure");
    }
    if (!self)
        co_return;
    // Told once until a save succeeds again: reading asks for a save at every page turned.
    const bool toldBefore = std::exchange(m_profileSaveFailed, !failure.isEmpty());
    // For two failed saves, a good one and another failed one, the user is told at the first and
    // at the fourth.
    if (failure.isEmpty() || toldBefore)
        co_return;
    Messages::ShowNotification::send(
        QStringLiteral("Profiles could not be saved"),
        QStringLiteral("%1 cannot be written: %2. The profiles and bookmarks are kept until the next save.")
            .arg(path, failure),
        0, Messages::NotificationSeverity::Error);
}

// Kept in memory only; nothing is written to the settings.
void SettingsService::setFirstStartup(bool firstStartup)
{
    if (m_firstStartup == firstStartup)
        return;
    m_firstStartup = firstStartup;
    Q_EMIT firstStartupChanged();
}

QString SettingsService::defaultProfilesPath() const
{
    const QString root = m_files ? m_files->roamingFolder() : QString();
    // Without a roaming folder this is a bare, relative file name, for which init() skips its
    // clean-up of leftovers.
    if (root.isEmpty())
        return profilesFileName();
    return QDir(root).filePath(profilesFileName());
}

QString SettingsService::profilesPathLocation() const
{
    // Only an absolute path is taken: a relative one would land wherever the program was started.
    const QString stored = m_storage->getObjectLocal<QString>(profilesPathKey);
    if (!stored.isEmpty() && QDir::isAbsolutePath(stored))
        return stored;
    return defaultProfilesPath();
}

// Only forgets the chosen place: no file is moved and the list in memory is not read again. Later
// saves go to the default path.
void SettingsService::resetProfilesLocation()
{
    // Nothing is stored, so the default path is in use already.
    if (!m_storage->localValue(profilesPathKey).isValid())
        return;
    // The stored path is the default one, so the location would not change and no signal is due.
    if (m_storage->getObjectLocal<QString>(profilesPathKey) == defaultProfilesPath())
        return;
    m_storage->deleteObjectLocal(profilesPathKey);
    Q_EMIT profilesPathLocationChanged();
}

// Returns an empty text on success and otherwise a message for the user. It writes the list to the
// new place and then switches to it; the old file is neither moved nor deleted.
QCoro::Task<QString> SettingsService::moveProfilesTo(QString path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        co_return QStringLiteral("The profiles file needs an absolute path, not \"%1\".").arg(path);
    if (!m_files)
        co_return QStringLiteral("No files can be written.");
    // Removes "." and ".." parts and doubled separators before the path is used and stored:
    // "/a/../b/p.json" becomes "/b/p.json".
    path = QDir::cleanPath(path);
    QPointer<SettingsService> self(this);
    const std::shared_ptr<IFilesService> files = m_files;
    // The list as it is now is what gets written; a profile added during the wait is not part of
    // this text.
    Json::Result<QByteArray> text = Json::tryWrite(profiles());
    if (!text.ok())
        co_return QStringLiteral("The profiles cannot be written as JSON: %1").arg(text.error());
    try {
        co_await files->writeFileBytes(path, text.take(), FileMode::OwnerOnly);
    } catch (const FileAccessError &error) {
        co_return QStringLiteral("%1 cannot be written: %2").arg(path, error.reason());
    } catch (const std::exception &error) {
        co_return QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromLocal8Bit(error.what()));
    }
    if (!self)
        co_return QString();
    // Stored only after the write has succeeded, so after a failure the old location stays in use.
    m_storage->storeObjectLocal(profilesPathKey, path);
    // The file just written is this run's own: later saves go to it, whatever became of the old one.
    m_profilesFileHeld = false;
    Q_EMIT profilesPathLocationChanged();
    co_return QString();
}

// Called by setters that change how the reader's images are put together. They call it after
// storing, so that a receiver reads the new value.
void SettingsService::raiseRebuildReaderImagesSet()
{
    if (m_events)
        m_events->raiseRebuildReaderImagesSetEvent();
}

// The fallback is the current version, so without a stored version no upgrade step runs.
// upgradeLocalSettings() then stores the number, because the key itself is missing.
int SettingsService::settingsVersionLocal() const
{
    return m_storage->getObjectLocal<int>(currentLocalVersion, QStringLiteral("SettingsVersionLocal"));
}

void SettingsService::setSettingsVersionLocal(int value)
{
    m_storage->storeObjectLocal(QStringLiteral("SettingsVersionLocal"), value);
}

// Works like the local version but is counted separately: the two parts of the storage can be at
// different versions.
int SettingsService::settingsVersionRoamed() const
{
    return m_storage->getObjectRoamed<int>(currentRoamedVersion, QStringLiteral("SettingsVersionRoamed"));
}

void SettingsService::setSettingsVersionRoamed(int value)
{
    m_storage->storeObjectRoamed(QStringLiteral("SettingsVersionRoamed"), value);
}

// From here to archiveStyle() the settings are in the local part of the storage. A getter and its
// setter must use the same part and the same key, or the getter would go on returning its
// fallback.
int SettingsService::defaultZoom() const
{
    return m_storage->getObjectLocal<int>(100, QStringLiteral("DefaultZoom"));
}

// Stores the value as given, without a range check, and signals even when it is the same as
// before.
void SettingsService::setDefaultZoom(int value)
{
    m_storage->storeObjectLocal(QStringLiteral("DefaultZoom"), value);
    Q_EMIT defaultZoomChanged();
}

bool SettingsService::readRtl() const
{
    return m_storage->getObjectLocal<bool>(false, QStringLiteral("ReadRTL"));
}

void SettingsService::setReadRtl(bool value)
{
    m_storage->storeObjectLocal(QStringLiteral("ReadRTL"), value);
    Q_EMIT readRtlChanged();
    // Comes after the store and the signal, so the images are rebuilt with the new reading
    // direction.
    raiseRebuildReaderImagesSet();
}

bool SettingsService::twoPages() const
{
    return m_storage->getObjectLocal<bool>(false, QStringLiteral("TwoPages"));
}

void SettingsService::setTwoPages(bool value)
{
    m_storage->storeObjectLocal(QStringLiteral("TwoPages"), value);
    Q_EMIT twoPagesChanged();
    // One page or two changes the image set itself, so a signal for the property alone is not
    // enough.
    raiseRebuildReaderImagesSet();
}

int SettingsService::keyboardScroll() const
{
    return m_storage->getObjectLocal<int>(200, QStringLiteral("KeyboardScroll"));
}

// Also called by the first step of the local upgrade, so its signal can come during init().
void SettingsService::setKeyboardScroll(int value)
{
    m_storage->storeObjectLocal(QStringLiteral("KeyboardScroll"), value);
    Q_EMIT keyboardScrollChanged();
}

int SettingsService::fitScaleLimit() const
{
    return m_storage->getObjectLocal<int>(100, QStringLiteral("FitScaleLimit"));
}

// The limit is not checked here; a caller has to pass a sensible one.
void SettingsService::setFitScaleLimit(int value)
{
    m_storage->storeObjectLocal(QStringLiteral("FitScaleLimit"), value);
    Q_EMIT fitScaleLimitChanged();
}

Models::AppTheme SettingsService::theme() const
{
    return m_storage->getObjectLocal<Models::AppTheme>(Models::AppTheme::System, QStringLiteral("Theme"));
}

void SettingsService::setTheme(Models::AppTheme value)
{
    // Stored as a plain number and read back as the enum. Renumbering the enum would change the
    // meaning of settings that are already stored; the other enum settings here work the same way.
    m_storage->storeObjectLocal(QStringLiteral("Theme"), static_cast<int>(value));
    Q_EMIT themeChanged();
    // The new theme is applied at once. This happens only on a change through this setter; init()
    // does not apply the stored theme.
    if (m_platform)
        m_platform->changeTheme(value);
}

bool SettingsService::readerImageSetBuilder() const
{
    return m_storage->getObjectLocal<bool>(true, QStringLiteral("ReaderImageSetBuilder"));
}

// Besides the signal it asks for a rebuild, as the images already set up were made under the old
// value.
void SettingsService::setReaderImageSetBuilder(bool value)
{
    m_storage->storeObjectLocal(QStringLiteral("ReaderImageSetBuilder"), value);
    Q_EMIT readerImageSetBuilderChanged();
    raiseRebuildReaderImagesSet();
}

bool SettingsService::useReaderBackground() const
{
    return m_storage->getObjectLocal<bool>(false, QStringLiteral("UseReaderBackground"));
}

// The switch and the colour have separate keys, so turning the background off keeps the chosen
// colour.
void SettingsService::setUseReaderBackground(bool value)
{
    m_storage->storeObjectLocal(QStringLiteral("UseReaderBackground"), value);
    Q_EMIT useReaderBackgroundChanged();
}

QString SettingsService::readerBackground() const
{
    return m_storage->getObjectLocal<QString>(QStringLiteral("#FF000000"), QStringLiteral("ReaderBackground"));
}

// The colour is kept as text and not checked here.
void SettingsService::setReaderBackground(const QString &value)
{
    m_storage->storeObjectLocal(QStringLiteral("ReaderBackground"), value);
    Q_EMIT readerBackgroundChanged();
}

bool SettingsService::autoUpdate() const
{
    return m_storage->getObjectLocal<bool>(false, QStringLiteral("AutoUpdate"));
}

void SettingsService::setAutoUpdate(bool value)
{
    m_storage->storeObjectLocal(QStringLiteral("AutoUpdate"), value);
    Q_EMIT autoUpdateChanged();
}

QString SettingsService::updateFeedAddress() const
{
    return m_storage->getObjectLocal<QString>(QString(), QStringLiteral("UpdateFeedAddress"));
}

// Sends no signal, unlike the setters around it, so whoever shows the address has to read it
// again.
void SettingsService::setUpdateFeedAddress(const QString &value)
{
    m_storage->storeObjectLocal(QStringLiteral("UpdateFeedAddress"), value);
}

// On unless the user has turned it off, as the fallback is true.
bool SettingsService::crashReporting() const
{
    return m_storage->getObjectLocal<bool>(true, QStringLiteral("CrashReporting"));
}

void SettingsService::setCrashReporting(bool value)
{
    m_storage->storeObjectLocal(QStringLiteral("CrashReporting"), value);
    Q_EMIT crashReportingChanged();
}

bool SettingsService::useVerticalTabs() const
{
    return m_storage->getObjectLocal<bool>(false, QStringLiteral("UseVerticalTabs"));
}

void SettingsService::setUseVerticalTabs(bool value)
{
    m_storage->storeObjectLocal(QStringLiteral("UseVerticalTabs"), value);
    Q_EMIT useVerticalTabsChanged();
}

Models::ArchiveStyle SettingsService::archiveStyle() const
{
    return m_storage->getObjectLocal<Models::ArchiveStyle>(Models::ArchiveStyle::Default,
                                                           QStringLiteral("ArchiveStyle"));
}

void SettingsService::setArchiveStyle(Models::ArchiveStyle value)
{
    m_storage->storeObjectLocal(QStringLiteral("ArchiveStyle"), static_cast<int>(value));
    Q_EMIT archiveStyleChanged();
}

// From here to the end of the file the settings are in the roamed part of the storage.
bool SettingsService::bookmarkReminder() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("BookmarkReminder"));
}

void SettingsService::setBookmarkReminder(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("BookmarkReminder"), value);
    Q_EMIT bookmarkReminderChanged();
}

// Has a key of its own, apart from the switch above, so the mode is kept while reminders are off.
Models::BookmarkReminderMode SettingsService::bookmarkReminderMode() const
{
    return m_storage->getObjectRoamed<Models::BookmarkReminderMode>(Models::BookmarkReminderMode::New,
                                                                    QStringLiteral("BookmarkReminderMode"));
}

void SettingsService::setBookmarkReminderMode(Models::BookmarkReminderMode value)
{
    m_storage->storeObjectRoamed(QStringLiteral("BookmarkReminderMode"), static_cast<int>(value));
    Q_EMIT bookmarkReminderModeChanged();
}

bool SettingsService::removeBookmark() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("RemoveBookmark"));
}

void SettingsService::setRemoveBookmark(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("RemoveBookmark"), value);
    Q_EMIT removeBookmarkChanged();
}

// Separate from openBookmarksStart(); setting one does not change the other.
bool SettingsService::openBookmarksTab() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("OpenBookmarksTab"));
}

void SettingsService::setOpenBookmarksTab(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("OpenBookmarksTab"), value);
    Q_EMIT openBookmarksTabChanged();
}

bool SettingsService::openBookmarksStart() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("OpenBookmarksStart"));
}

void SettingsService::setOpenBookmarksStart(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("OpenBookmarksStart"), value);
    Q_EMIT openBookmarksStartChanged();
}

bool SettingsService::openReader() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("OpenReader"));
}

void SettingsService::setOpenReader(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("OpenReader"), value);
    Q_EMIT openReaderChanged();
}

bool SettingsService::fitToWidth() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("FitToWidth"));
}

// Signals only; it does not ask for a rebuild of the reader's images.
void SettingsService::setFitToWidth(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("FitToWidth"), value);
    Q_EMIT fitToWidthChanged();
}

bool SettingsService::compactBookmarks() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("CompactBookmarks"));
}

void SettingsService::setCompactBookmarks(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("CompactBookmarks"), value);
    Q_EMIT compactBookmarksChanged();
}

bool SettingsService::openCategoriesTab() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("OpenCategoriesTab"));
}

void SettingsService::setOpenCategoriesTab(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("OpenCategoriesTab"), value);
    Q_EMIT openCategoriesTabChanged();
}

// Falls back to "title". The text is returned as stored, so a caller must be ready for a name that
// it does not know.
QString SettingsService::sortByDefault() const
{
    return m_storage->getObjectRoamed<QString>(QStringLiteral("title"), QStringLiteral("SortByDefault"));
}

void SettingsService::setSortByDefault(const QString &value)
{
    m_storage->storeObjectRoamed(QStringLiteral("SortByDefault"), value);
    Q_EMIT sortByDefaultChanged();
}

Models::Order SettingsService::orderByDefault() const
{
    return m_storage->getObjectRoamed<Models::Order>(Models::Order::Ascending, QStringLiteral("OrderByDefault"));
}

// Changes the direction only; the field to sort by is stored under its own key.
void SettingsService::setOrderByDefault(Models::Order value)
{
    m_storage->storeObjectRoamed(QStringLiteral("OrderByDefault"), static_cast<int>(value));
    Q_EMIT orderByDefaultChanged();
}

bool SettingsService::useVisualTags() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("UseVisualTags"));
}

void SettingsService::setUseVisualTags(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("UseVisualTags"), value);
    Q_EMIT useVisualTagsChanged();
}

bool SettingsService::scrollToChangePage() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("ScrollToChangePage"));
}

void SettingsService::setScrollToChangePage(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ScrollToChangePage"), value);
    Q_EMIT scrollToChangePageChanged();
}

// Older settings had this under "OpenNextArchive"; the roamed upgrade carries that value over.
bool SettingsService::openPrevOrNext() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("OpenPrevOrNext"));
}

// The roamed upgrade calls this too, so the signal can come during init() without the user having
// changed anything.
void SettingsService::setOpenPrevOrNext(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("OpenPrevOrNext"), value);
    Q_EMIT openPrevOrNextChanged();
}

bool SettingsService::autoLogin() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("AutoLogin"));
}

void SettingsService::setAutoLogin(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("AutoLogin"), value);
    Q_EMIT autoLoginChanged();
}

Models::TagsPopupLocation SettingsService::tagsPopup() const
{
    return m_storage->getObjectRoamed<Models::TagsPopupLocation>(Models::TagsPopupLocation::Middle,
                                                                 QStringLiteral("TagsPopup"));
}

// As with the theme, the stored number depends on the order of the enum's values.
void SettingsService::setTagsPopup(Models::TagsPopupLocation value)
{
    m_storage->storeObjectRoamed(QStringLiteral("TagsPopup"), static_cast<int>(value));
    Q_EMIT tagsPopupChanged();
}

bool SettingsService::useVerticalReader() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("UseVerticalReader"));
}

// Unlike setReadRtl() and setTwoPages(), this raises no rebuild event; receivers have the signal
// alone.
void SettingsService::setUseVerticalReader(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("UseVerticalReader"), value);
    Q_EMIT useVerticalReaderChanged();
}

bool SettingsService::showMap() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("ShowMap"));
}

void SettingsService::setShowMap(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ShowMap"), value);
    Q_EMIT showMapChanged();
}

int SettingsService::maxSuggestedTags() const
{
    return m_storage->getObjectRoamed<int>(25, QStringLiteral("MaxSuggestedTags"));
}

// Zero and negative numbers are stored as they come, so a limit has to be enforced by the caller.
void SettingsService::setMaxSuggestedTags(int value)
{
    m_storage->storeObjectRoamed(QStringLiteral("MaxSuggestedTags"), value);
    Q_EMIT maxSuggestedTagsChanged();
}

// Independent of the maximum above, which keeps its value while suggestions are off.
bool SettingsService::showSuggestedTags() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("ShowSuggestedTags"));
}

void SettingsService::setShowSuggestedTags(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ShowSuggestedTags"), value);
    Q_EMIT showSuggestedTagsChanged();
}

bool SettingsService::readerAnimations() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("ReaderAnimations"));
}

void SettingsService::setReaderAnimations(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ReaderAnimations"), value);
    Q_EMIT readerAnimationsChanged();
}

// Has its own key beside readerAnimations(), and neither getter looks at the other; code that
// wants both to hold must ask both.
bool SettingsService::pageChangeAnimation() const
{
    return m_storage->getObjectRoamed<bool>(true, QStringLiteral("PageChangeAnimation"));
}

void SettingsService::setPageChangeAnimation(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("PageChangeAnimation"), value);
    Q_EMIT pageChangeAnimationChanged();
}

bool SettingsService::useIncrementalCaching() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("UseIncrementalCaching"));
}

// Only stores and signals; no caching is started or stopped here.
void SettingsService::setUseIncrementalCaching(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("UseIncrementalCaching"), value);
    Q_EMIT useIncrementalCachingChanged();
}

Models::ClearNewMode SettingsService::clearNew() const
{
    return m_storage->getObjectRoamed<Models::ClearNewMode>(Models::ClearNewMode::Original, QStringLiteral("ClearNew"));
}

void SettingsService::setClearNew(Models::ClearNewMode value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ClearNew"), static_cast<int>(value));
    Q_EMIT clearNewChanged();
}

// This flag and the two after it have separate keys. Setting one leaves the others, and the mode
// from clearNew(), as they are, so any combination can be stored.
bool SettingsService::clearOnLastPage() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("ClearOnLastPage"));
}

void SettingsService::setClearOnLastPage(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ClearOnLastPage"), value);
    Q_EMIT clearOnLastPageChanged();
}

bool SettingsService::clearMoreThan25() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("ClearMoreThan25"));
}

void SettingsService::setClearMoreThan25(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ClearMoreThan25"), value);
    Q_EMIT clearMoreThan25Changed();
}

bool SettingsService::clearAtLeast10() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("ClearAtLeast10"));
}

void SettingsService::setClearAtLeast10(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("ClearAtLeast10"), value);
    Q_EMIT clearAtLeast10Changed();
}

// Falls back to Ask when no mode is stored.
Models::SessionMode SettingsService::sessionMode() const
{
    return m_storage->getObjectRoamed<Models::SessionMode>(Models::SessionMode::Ask, QStringLiteral("SessionMode"));
}

void SettingsService::setSessionMode(Models::SessionMode value)
{
    m_storage->storeObjectRoamed(QStringLiteral("SessionMode"), static_cast<int>(value));
    Q_EMIT sessionModeChanged();
}

// Has its own key beside openPrevOrNext(); the upgrade from "OpenNextArchive" fills only that one,
// not this.
bool SettingsService::openPrevOrNextLastPage() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("OpenPrevOrNextLastPage"));
}

void SettingsService::setOpenPrevOrNextLastPage(bool value)
{
    m_storage->storeObjectRoamed(QStringLiteral("OpenPrevOrNextLastPage"), value);
    Q_EMIT openPrevOrNextLastPageChanged();
}

} // namespace Tavrel::Shared::Services
