#pragma once

#include "Shared/Json/AnyValue.h"
#include "Shared/Services/ISettingsStorageService.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace Tavrel::Shared::Services {
class IFilesService;
}

namespace Tavrel::Ui::Services {

// The settings as two JSON files: "RoamedSettings.json" in the roaming folder and "LocalSettings.json" in the
// local one. Both are read once, here, and both are rewritten whole (indented, through QSaveFile) on every
// change, synchronously on the caller's thread: the setters that call us expect the files to be on disk when
// they return.
//
// What a save killed half-way left beside either file goes at the start (SaveFileLeftovers). A file that cannot
// be read or parsed never stops the start: it is moved aside as
// "<name>.corrupt-<yyyyMMdd-HHmmss>", its dictionary starts empty, and a warning notification says so.
//
// Values that a file holds but the program never stores itself (64-bit integers, fractions, dates, objects and
// arrays, typically from a hand edit) are read as the converter infers them and written back as they were read,
// until the program stores over them; so they can never make a later save fail.
//
// Safe for changes and reads from several threads: one lock covers the dictionaries and the writes, so the
// files always hold the latest state.
class SettingsStorageService : public Shared::Services::ISettingsStorageService
{
public:
    explicit SettingsStorageService(std::shared_ptr<Shared::Services::IFilesService> files);

    [[nodiscard]] static QString roamedFileName() { return QStringLiteral("RoamedSettings.json"); }
    [[nodiscard]] static QString localFileName() { return QStringLiteral("LocalSettings.json"); }

    // The files are read at construction; nothing is left to do.
    QCoro::Task<> init() override;

    [[nodiscard]] QVariant localValue(const QString &key) const override;
    [[nodiscard]] QVariant roamedValue(const QString &key) const override;

    // Stores and saves both files. A value with no JSON form (a QByteArray, a list, a date outside the years
    // 1 to 9999) raises std::invalid_argument and changes nothing. A failed write raises FileAccessError, after
    // one error notification that names the file and the reason; the new value stays in memory and reaches the
    // files with the next change.
    void storeObjectLocal(const QString &key, const QVariant &value) override;
    void storeObjectRoamed(const QString &key, const QVariant &value) override;

    // Removes the key (if present) and saves both files; a failed write raises as for the store.
    void deleteObjectLocal(const QString &key) override;
    void deleteObjectRoamed(const QString &key) override;

    [[nodiscard]] QString localFile() const { return m_local.path; }
    [[nodiscard]] QString roamedFile() const { return m_roamed.path; }

private:
    struct Dictionary
    {
        QString path;
        QVariantMap values;
        // The JSON of values read from the file that the program does not store itself, written back as read.
        QHash<QString, Shared::Json::AnyValue> asRead;
    };

    static void load(Dictionary &dictionary);
    // Fills the dictionary from its file; gives why the file is unusable, or an empty text.
    [[nodiscard]] static QString read(Dictionary &dictionary);
    static void moveAside(const QString &path, const QString &damage);
    static void store(Dictionary &dictionary, const QString &key, const QVariant &value);
    static void remove(Dictionary &dictionary, const QString &key);
    [[nodiscard]] static QByteArray serialize(const Dictionary &dictionary);
    // What a save could not write: the first failure, and the words for the user naming each file and why.
    struct SaveFailure
    {
        std::exception_ptr error;
        QString told;
    };
    // Writes both files, the roamed one first; the second is tried even when the first fails.
    [[nodiscard]] SaveFailure save();
    // Makes the change and saves under the lock, then tells and raises a failure of the save.
    void changeAndSave(const std::function<void()> &change);

    std::shared_ptr<Shared::Services::IFilesService> m_files;
    // A std::mutex rather than a QMutex, whose waits inside Qt ThreadSanitizer cannot follow.
    mutable std::mutex m_mutex;
    Dictionary m_roamed;
    Dictionary m_local;
};

} // namespace Tavrel::Ui::Services
