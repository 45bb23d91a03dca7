#include "tests/EndToEnd/ScreenCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace Tavrel::Testing {

bool ScreenCapture::saveRootWindow(const QString &path)
{
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    if (import.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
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

bool ScreenCapture::looksDrawn(const QString &path)
{
    const QImage image(path);
    if (image.isNull())
        return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y) & 0xF0F0F0);
            if (colours.size() > 2)
                return true;
        }
    }
    return false;
}

} // namespace Tavrel::Testing
