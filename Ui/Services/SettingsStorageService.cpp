/*
 * Keeps two key-value dictionaries in memory, each mirrored by its own JSON file, and rewrites
 * both files on every change. The constructor loads them, and a file that turns out unusable
 * leaves its dictionary empty. A setter first proves that the value can be written as JSON, then
 * changes the dictionary and saves under the one mutex the getters also take. A failed save is
 * reported and raised only after that mutex is released. JSON kept as it was read lies over the
 * plain values when a file is written, so every change to a key must also drop its kept JSON.
 */
#include "Ui/Services/SettingsStorageService.h"

#include "Shared/Converters/ObjectToInferredTypesConverter.h"
#include "Shared/Extensions/DamagedFile.h"
#include "Shared/Extensions/SaveFileLeftovers.h"
#include "Shared/Json/Document.h"
#include "Shared/Json/Error.h"
#include "Shared/Json/Json.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ToldFailure.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Services/StorageLogging.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Tavrel::Ui::Services {

using Inferred = Shared::Converters::ObjectToInferredTypesConverter;
namespace Json = Shared::Json;
namespace Messages = Shared::Messages;

namespace {

// What the program itself stores; anything else in a file came from elsewhere and is kept as it was read.
bool isStoredKind(const QVariant &value)
{
    // An invalid QVariant has the type UnknownType, so an empty value counts as one the program
    // stores itself.
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// An enumeration lives in memory as the number it is written as, so a read gives the same answer before and
// after a restart.
QVariant normalized(const QVariant &value)
{
    // An enumerator with the value 2, for example, is kept as the int 2; values of other types
    // pass through unchanged.
    if (!value.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return value;
    const qlonglong number = value.toLongLong();
    // An enumeration may have a wide underlying type: 3000000000 does not fit an int and stays a
    // qlonglong rather than being cut.
    if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
        return QVariant(int(number));
    return QVariant(number);
}

// Refused before it enters a dictionary: a value without a JSON form would fail this save and every later one.
QVariant checkedValue(const QString &key, const QVariant &value)
{
    // The trial write uses the converted value, which is also the one returned, so what enters the
    // dictionary is exactly what was tested. The writer's output is thrown away; only its failure
    // matters.
    const QVariant stored = normalized(value);
    Json::Writer writer;
    Inferred::write(writer, stored);
    if (writer.failed()) {
        const QString message = QStringLiteral("The setting \"%1\" cannot be stored: %2").arg(key, writer.error());
        throw std::invalid_argument(message.toStdString());
    }
    return stored;
}

} // namespace

SettingsStorageService::SettingsStorageService(std::shared_ptr<Shared::Services::IFilesService> files)
    : m_files(std::move(files))
{
    // Checked first, because both paths below are asked from this service.
    if (!m_files)
        throw std::invalid_argument("the settings store needs a files service");
    m_roamed.path = m_files->roamingFolder() + QLatin1Char('/') + roamedFileName();
    m_local.path = m_files->localFolder() + QLatin1Char('/') + localFileName();
    // Runs before this object can write anything, so no save of its own is under way while
    // leftovers are removed.
    for (const Dictionary *dictionary : {&m_roamed, &m_local})
        Shared::Extensions::SaveFileLeftovers::removeBeside(dictionary->path);
    // No lock is taken here: no other thread can hold the object while it is being constructed.
    load(m_roamed);
    load(m_local);
}

QCoro::Task<> SettingsStorageService::init()
{
    co_return;
}

void SettingsStorageService::load(Dictionary &dictionary)
{
    // A missing file, as on a first start, is no damage: the dictionary stays empty and no warning
    // is sent.
    if (!QFileInfo::exists(dictionary.path))
        return;
    const QString damage = read(dictionary);
    if (damage.isEmpty())
        return;
    // Both maps are emptied together, so the defaults apply and nothing of the unusable file is
    // written by the next save.
    dictionary.values.clear();
    dictionary.asRead.clear();
    moveAside(dictionary.path, damage);
}

QString SettingsStorageService::read(Dictionary &dictionary)
{
    QFile file(dictionary.path);
    // The returned text is the verdict: empty means usable, so a failure has to give a reason. A
    // file that cannot be opened is treated like a damaged one.
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got and does not report a failure itself, so the error is
    // asked separately before the bytes are parsed.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();

    const Json::Result<Json::Document> document = Json::Document::parse(bytes);
    if (!document.ok())
        return QStringLiteral("not JSON: %1").arg(document.error());
    const Json::Value root = document->root();
    // A file holding just null is accepted as an empty dictionary and is not moved aside.
    if (root.isNull())
        return QString();
    if (!root.isObject())
        return QStringLiteral("it holds %1, not an object").arg(root.kindName());
    for (const Json::Member member : root.members()) {
        const QString key = Json::fromUtf8(member.key);
        QVariant value;
        Json::Error error;
        (void)Inferred::read(member.value, value, error);
        dictionary.values.insert(key, value);
        // The removal matters when a key comes twice: after 1.5 and then true, the JSON kept for
        // 1.5 would otherwise be written over the later value.
        if (isStoredKind(value))
            dictionary.asRead.remove(key);
        else
            dictionary.asRead.insert(key, Json::AnyValue(member.value));
    }
    return QString();
}

// Moved aside rather than overwritten at the next save: a hand edit gone wrong can still be mended.
void SettingsStorageService::moveAside(const QString &path, const QString &damage)
{
    const Shared::Extensions::DamagedFile::Aside aside = Shared::Extensions::DamagedFile::moveAside(path);
    const QString fileName = QFileInfo(path).fileName();
    QString content;
    // An empty path means that the move failed, and the error then says why. The log gets the full
    // path, the user only the file name.
    if (!aside.path.isEmpty()) {
        qCWarning(lcStorage).noquote()
            << QStringLiteral("The settings file %1 cannot be read (%2); it was moved aside as %3")
                   .arg(path, damage, aside.path);
        content = QStringLiteral("%1 could not be read (%2). It was moved aside as %3; the defaults apply.")
                      .arg(fileName, damage, aside.path);
    } else {
        qCWarning(lcStorage).noquote()
            << QStringLiteral("The settings file %1 cannot be read (%2) nor moved aside (%3)")
                   .arg(path, damage, aside.error);
        content = QStringLiteral("%1 could not be read (%2) and could not be moved aside (%3); the defaults apply.")
                      .arg(fileName, damage, aside.error);
    }
    Messages::ShowNotification::sendOrKeep(QStringLiteral("Settings were reset"), content, 0,
                                           Messages::NotificationSeverity::Warning);
}

QVariant SettingsStorageService::localValue(const QString &key) const
{
    const std::lock_guard lock(m_mutex);
    // A key that is not there gives an invalid QVariant. The value is returned as a copy, so the
    // caller needs no lock to use it.
    return m_local.values.value(key);
}

QVariant SettingsStorageService::roamedValue(const QString &key) const
{
    // The same mutex guards both dictionaries, so a read waits for a running save of either file.
    const std::lock_guard lock(m_mutex);
    return m_roamed.values.value(key);
}

void SettingsStorageService::store(Dictionary &dictionary, const QString &key, const QVariant &value)
{
    dictionary.values.insert(key, value);
    // Without this, serialize() would put the old JSON back over the new value. The caller holds
    // the lock.
    dictionary.asRead.remove(key);
}

void SettingsStorageService::remove(Dictionary &dictionary, const QString &key)
{
    // The key must leave both maps, or serialize() would bring it back from the kept JSON.
    dictionary.values.remove(key);
    dictionary.asRead.remove(key);
}

void SettingsStorageService::storeObjectLocal(const QString &key, const QVariant &value)
{
    // Checked before the lock is taken and before anything changes, so a refused value leaves
    // memory and files as they were.
    const QVariant stored = checkedValue(key, value);
    changeAndSave([&] { store(m_local, key, stored); });
}

void SettingsStorageService::storeObjectRoamed(const QString &key, const QVariant &value)
{
    const QVariant stored = checkedValue(key, value);
    changeAndSave([&] { store(m_roamed, key, stored); });
}

void SettingsStorageService::deleteObjectLocal(const QString &key)
{
    // Both files are rewritten even when the key was not there.
    changeAndSave([&] { remove(m_local, key); });
}

void SettingsStorageService::deleteObjectRoamed(const QString &key)
{
    changeAndSave([&] { remove(m_roamed, key); });
}

void SettingsStorageService::changeAndSave(const std::function<void()> &change)
{
    SaveFailure failure;
    {
        const std::lock_guard lock(m_mutex);
        change();
        // Saved under the same lock as the change, so writes from two threads cannot overtake each
        // other.
        failure = save();
    }
    // A null exception pointer means that both files were written.
    if (!failure.error)
        return;
    // Told outside the lock: whoever shows it may read a setting. The caller of a setter is most often a control
    // that has no word for the user; the files stay as they were, and the change reaches them with the next save
    // that succeeds.
    Messages::ShowNotification::sendOrKeep(QStringLiteral("Settings could not be saved"),
                                           failure.told + QStringLiteral("The change is kept until the next save."),
                                           0, Messages::NotificationSeverity::Error);
    // Raising leaves the function, so the notification has to be sent before it.
    Shared::Services::ToldFailure::raise(failure.error);
}

QByteArray SettingsStorageService::serialize(const Dictionary &dictionary)
{
    // Works on a copy, so the kept JSON never enters the dictionary that the getters read.
    QVariantMap values = dictionary.values;
    for (auto it = dictionary.asRead.cbegin(); it != dictionary.asRead.cend(); ++it)
        values.insert(it.key(), QVariant::fromValue(it.value()));
    Json::Result<QByteArray> written = Json::writeSettings(values);
    // Every value was checked when it was stored, and what was kept as read is valid JSON.
    if (!written.ok())
        throw std::logic_error(QStringLiteral("%1 cannot be written: %2")
                                   .arg(dictionary.path, written.error())
                                   .toStdString());
    return written.take();
}

SettingsStorageService::SaveFailure SettingsStorageService::save()
{
    SaveFailure failure;
    // Both files are written whichever dictionary changed, which is how a change left over from a
    // failed save still reaches its file.
    for (const Dictionary *dictionary : {&m_roamed, &m_local}) {
        try {
            // serialize() is called inside the try, so its exception is also reported as a failed
            // write and does not keep the other file from being tried.
            FilesService::writeFileNow(dictionary->path, serialize(*dictionary), Shared::Services::FileMode::Default);
        } catch (const std::exception &error) {
            qCWarning(lcStorage).noquote() << "A settings file cannot be written:" << error.what();
            // If both files fail, the roamed file's exception is the one raised, while the text
            // for the user names both.
            if (!failure.error)
                failure.error = std::current_exception();
            const auto *access = dynamic_cast<const Shared::Services::FileAccessError *>(&error);
            // The trailing space separates this sentence from the next file's, or from the closing
            // one that changeAndSave() adds.
            failure.told += QStringLiteral("%1 cannot be written: %2. ")
                        .arg(QFileInfo(dictionary->path).fileName(),
                             access ? access->reason() : QString::fromLocal8Bit(error.what()));
        }
    }
    return failure;
}

} // namespace Tavrel::Ui::Services
