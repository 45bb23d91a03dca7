#include "Shared/Extensions/DamagedFile.h"

#include <QFile>
#include <QFileInfo>

namespace Tavrel::Shared::Extensions {

namespace {

// A dangling link counts as taken: moving onto it would replace it, and a copy would follow it.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

DamagedFile::Aside DamagedFile::moveAside(const QString &path, Services::FileMode mode, const QDateTime &now)
{
    const QString stem = path + QStringLiteral(".corrupt-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    Aside aside;
    QFile damaged(path);
    for (int counter = 1;; ++counter) {
        const QString target = counter == 1 ? stem : stem + QLatin1Char('-') + QString::number(counter);
        if (isTaken(target))
            continue;
        if (damaged.rename(target)) {
            aside.path = target;
            break;
        }
        // Taken between the look and the move: the next name.
        if (isTaken(target))
            continue;
        aside.error = damaged.errorString();
        if (QFile::copy(path, target))
            aside.path = target;
        break;
    }
    if (!aside.path.isEmpty() && mode == Services::FileMode::OwnerOnly)
        QFile::setPermissions(aside.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return aside;
}

} // namespace Tavrel::Shared::Extensions
