/*
 * Builds a folder tree under one root, writes JSON settings into it and hands out an environment
 * whose HOME and XDG variables point there. writeProfile() replaces the whole local settings file,
 * so writeLocalSetting() has to come after it. A folder that cannot be created or a file that
 * cannot be written throws std::runtime_error.
 */
#include "tests/EndToEnd/ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>
#include <utility>

namespace Tavrel::Testing {

ProgramHome::ProgramHome(QString root) : m_root(std::move(root))
{
    // mkpath() also creates parents and succeeds on a folder that exists, so a root used before
    // keeps its files.
    for (const QString &folder : {m_root, configFolder(), dataFolder(), m_root + QStringLiteral("/.cache"),
                                  m_root + QStringLiteral("/.runtime")}) {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
    }
    // The XDG rules want the runtime folder open to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(m_root + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ProgramHome::configFolder() const
{
    return m_root + QStringLiteral("/.config/Tavrel");
}

QString ProgramHome::dataFolder() const
{
    return m_root + QStringLiteral("/.local/share/Tavrel");
}

// Both files are written whole: an earlier profile is dropped, and so is any local setting. The
// same uid goes into both, as it is what ties the selection to the profile.
void ProgramHome::writeProfile(const QString &uid, const QString &name, const QUrl &address,
                               const QString &apiKey) const
{
    // The members as the program writes them: camel case, compact.
    const QJsonObject profile{
        {QStringLiteral("version"), 2},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("name"), name},
        {QStringLiteral("serverAddress"), address.toString()},
        {QStringLiteral("serverApiKey"), apiKey},
        {QStringLiteral("bookmarks"), QJsonArray()},
        {QStringLiteral("acceptedDisclaimer"), false},
        {QStringLiteral("markedAsNonDuplicated"), QJsonArray()},
        {QStringLiteral("cacheTimestamp"), -1},
        {QStringLiteral("integration"), false},
        {QStringLiteral("_synchronizeBookmarks"), false},
    };
    writeFile(configFolder() + QStringLiteral("/Profiles.json"),
              QJsonDocument(QJsonArray{profile}).toJson(QJsonDocument::Compact));
    // The local settings name the current profile.
    const QJsonObject local{{QStringLiteral("ProfileUID"), uid}};
    writeFile(dataFolder() + QStringLiteral("/LocalSettings.json"), QJsonDocument(local).toJson());
}

void ProgramHome::writeLocalSetting(const QString &key, const QJsonValue &value) const
{
    const QString path = dataFolder() + QStringLiteral("/LocalSettings.json");
    QFile file(path);
    // A file that is missing or is not a JSON object counts as empty, so the result then holds
    // just this key. Otherwise {"ProfileUID": "a"} with TwoPages added keeps both, and a key
    // already there gets the new value.
    QJsonObject local = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    file.close();
    local.insert(key, value);
    writeFile(path, QJsonDocument(local).toJson());
}

// The bytes are written as given, without a check that they are JSON.
void ProgramHome::writeRoamedSettings(const QByteArray &json) const
{
    writeFile(configFolder() + QStringLiteral("/RoamedSettings.json"), json);
}

QProcessEnvironment ProgramHome::environment() const
{
    // Starting from the test's own environment keeps variables such as DISPLAY and PATH. The XDG
    // paths below must stay the parents of configFolder() and dataFolder(), or the files written
    // here would lie outside the folders named to the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_root + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/.runtime"));
    return environment;
}

void ProgramHome::writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves the earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace Tavrel::Testing
