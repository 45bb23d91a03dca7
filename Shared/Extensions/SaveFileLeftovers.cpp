/*
 * Deletes abandoned temporary copies, recognised by name and age. removeIn() lists one folder and
 * removes a file when targetOf() can split its name, the caller's predicate takes the target part
 * and isSettled() finds it old enough. removeBeside() is the same pass with a predicate for a
 * single name.
 */
#include "Shared/Extensions/SaveFileLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Tavrel::Shared::Extensions {

namespace {

// The toolkit fills its six places with letters only.
constexpr qsizetype placeholderLength = 6;

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

QStringView SaveFileLeftovers::targetOf(QStringView name)
{
    // Six letters, the dot and at least one character before it: "a.AbCdEf" gives "a", while
    // ".AbCdEf" is too short.
    if (name.size() < placeholderLength + 2 || name[name.size() - placeholderLength - 1] != u'.')
        return {};
    const QStringView placeholder = name.last(placeholderLength);
    if (!std::all_of(placeholder.begin(), placeholder.end(), isLetter))
        return {};
    return name.chopped(placeholderLength + 1);
}

bool SaveFileLeftovers::isSettled(const QDateTime &lastModified, const QDateTime &now)
{
    return lastModified.isValid() && lastModified <= now.addSecs(-std::chrono::seconds(quiet).count());
}

int SaveFileLeftovers::removeIn(const QString &folder, const IsTarget &isTarget, const QDateTime &now)
{
    // QDir takes an empty path for the current directory, and calling an empty std::function
    // throws.
    if (folder.isEmpty() || !isTarget)
        return 0;
    int removed = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        // Held in a local because `target` is a view into it.
        const QString name = file.fileName();
        const QStringView target = targetOf(name);
        if (target.isEmpty() || !isTarget(target) || !isSettled(file.lastModified(), now))
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

int SaveFileLeftovers::removeBeside(const QString &target, const QDateTime &now)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    return removeIn(info.absolutePath(), [&name](QStringView candidate) { return candidate == name; }, now);
}

} // namespace Tavrel::Shared::Extensions
