/*
 * Saves a picture of the whole X screen with ImageMagick's import, and reports success only when
 * it exits cleanly and the file exists.
 */
#include "tests/EndToEnd/ScreenCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Tavrel::Testing {

bool ScreenCapture::saveRootWindow(const QString &path)
{
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    if (import.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A picture left from an earlier run would otherwise satisfy the exists() check at the end.
    QFile::remove(path);
    QProcess capture;
    capture.start(import, {QStringLiteral("-window"), QStringLiteral("root"), path});
    if (!capture.waitForFinished(20000)) {
        capture.kill();
        capture.waitForFinished();
        return false;
    }
    return capture.exitStatus() == QProcess::NormalExit && capture.exitCode() == 0 && QFileInfo::exists(path);
}

} // namespace Tavrel::Testing
