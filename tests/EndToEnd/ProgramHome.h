#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace Tavrel::Testing {

// A HOME and XDG tree of its own for one run of the program, with the program's own files written the way it
// reads them: the profiles file in the configuration folder and the local settings that select a profile.
class ProgramHome
{
public:
    // `root` is created when it does not exist.
    explicit ProgramHome(QString root);

    [[nodiscard]] QString root() const { return m_root; }
    [[nodiscard]] QString configFolder() const;
    [[nodiscard]] QString dataFolder() const;

    // One profile for the server, made the current one.
    void writeProfile(const QString &uid, const QString &name, const QUrl &address, const QString &apiKey) const;
    // One value of the local settings, the others kept.
    void writeLocalSetting(const QString &key, const QJsonValue &value) const;
    // The roaming settings file, whole.
    void writeRoamedSettings(const QByteArray &json) const;

    // The environment of the test process with HOME and the XDG folders moved into the tree.
    [[nodiscard]] QProcessEnvironment environment() const;

private:
    static void writeFile(const QString &path, const QByteArray &bytes);

    QString m_root;
};

} // namespace Tavrel::Testing
