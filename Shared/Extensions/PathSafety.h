#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <concepts>
#include <optional>

namespace Tavrel::Shared::Extensions {

// Texts from the server or from our own files become parts of paths (a profile's cache folder, a thumbnail's
// file): these checks keep such a text from naming anything outside the folder it is meant for.
class PathSafety
{
public:
    PathSafety() = delete;

    // The longest id taken into a file name; real ids are 40 characters, tankoubon and category ids 15.
    static constexpr qsizetype maxArchiveIdLength = 128;

    // A server id: LANraragi's are 40 hex digits ("TANK_" and ten digits for a tankoubon); any of A-Z, a-z,
    // 0-9, "_" and "-" is accepted, one to maxArchiveIdLength of them. Nothing else can be a separator, a
    // dot segment or a hidden file.
    [[nodiscard]] static bool isValidArchiveId(QStringView id);
    // A UUID in its 36-character hyphenated form (8-4-4-4-12 hex digits, either case), as profiles carry.
    [[nodiscard]] static bool isValidUid(QStringView uid);
    // One path segment that stays where it is put: not empty, not "." or "..", no "/", "\" or NUL.
    [[nodiscard]] static bool isSafeSegment(QStringView segment);

    // `root` followed by each part, or none when the root is not an absolute path or a part is not a safe
    // segment (so the result always lies under the root). The check is on the text: a symbolic link inside
    // the root is followed like any folder.
    [[nodiscard]] static std::optional<QString> joinUnder(const QString &root, const QStringList &parts);

    template<typename... Parts>
        requires(std::convertible_to<const Parts &, QString> && ...)
    [[nodiscard]] static std::optional<QString> joinUnder(const QString &root, const Parts &...parts)
    {
        return joinUnder(root, QStringList{QString(parts)...});
    }
};

} // namespace Tavrel::Shared::Extensions
