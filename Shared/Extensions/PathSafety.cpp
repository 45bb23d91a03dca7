/*
 * Judges texts by their characters alone and builds paths from those that pass, without looking at
 * the disk. The id and UUID checks are separate yes-or-no tests; joinUnder() applies just the
 * segment check to each part, so a caller that needs the stricter id shape has to ask for it
 * beforehand.
 */
#include "Shared/Extensions/PathSafety.h"

#include <QDir>

namespace Tavrel::Shared::Extensions {

namespace {

bool isHexDigit(QChar c)
{
    // Plain ASCII ranges, as QChar::isDigit() and isLetter() also take digits and letters of other
    // scripts.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isIdCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'-';
}

} // namespace

bool PathSafety::isValidArchiveId(QStringView id)
{
    if (id.isEmpty() || id.size() > maxArchiveIdLength)
        return false;
    for (const QChar c : id) {
        if (!isIdCharacter(c))
            return false;
    }
    return true;
}

bool PathSafety::isValidUid(QStringView uid)
{
    if (uid.size() != 36)
        return false;
    for (qsizetype i = 0; i < uid.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? uid[i] != u'-' : !isHexDigit(uid[i]))
            return false;
    }
    return true;
}

bool PathSafety::isSafeSegment(QStringView segment)
{
    if (segment.isEmpty() || segment == u"." || segment == u"..")
        return false;
    for (const QChar c : segment) {
        if (c == u'/' || c == u'\\' || c.isNull())
            return false;
    }
    return true;
}

std::optional<QString> PathSafety::joinUnder(const QString &root, const QStringList &parts)
{
    // An empty root (the core's stub files service) would put our folders at the top of the file system.
    if (root.isEmpty() || !QDir::isAbsolutePath(root) || root.contains(QChar()))
        return std::nullopt;
    QString path = QDir::cleanPath(root);
    for (const QString &part : parts) {
        if (!isSafeSegment(part))
            return std::nullopt;
        // cleanPath() strips a trailing slash except from a bare root: "/" and "a" give "/a" here,
        // not "//a".
        if (!path.endsWith(u'/'))
            path += u'/';
        path += part;
    }
    return path;
}

} // namespace Tavrel::Shared::Extensions
