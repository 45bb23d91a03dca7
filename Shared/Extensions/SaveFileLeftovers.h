#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>

namespace Tavrel::Shared::Extensions {

// The temporary copy a save file writes beside its target ("<name>.<six letters>", renamed over the target when
// the save ends) stays behind when the program is killed in the middle of a save. The program's own folders
// drop such copies at start. A copy written to within the last minute is left alone: another instance of the
// program may still be writing it. The user's own folders (downloads, exports) are never cleared. Any thread;
// never throws.
class SaveFileLeftovers
{
public:
    SaveFileLeftovers() = delete;

    using IsTarget = std::function<bool(QStringView name)>;
    static constexpr std::chrono::minutes quiet{1};

    // The name of the file whose save file's copy is named `name`; empty for a name of another shape.
    [[nodiscard]] static QStringView targetOf(QStringView name);
    // Whether a copy last written then can no longer be in use now.
    [[nodiscard]] static bool isSettled(const QDateTime &lastModified, const QDateTime &now);

    // Removes the leftovers of the files in `folder` (not below it) whose names `isTarget` takes. Gives how many
    // went.
    static int removeIn(const QString &folder, const IsTarget &isTarget,
                        const QDateTime &now = QDateTime::currentDateTimeUtc());
    // The same for the one file at `target`.
    static int removeBeside(const QString &target, const QDateTime &now = QDateTime::currentDateTimeUtc());
};

} // namespace Tavrel::Shared::Extensions
