#include "tests/Support/ImageChecks.h"

#include <QImage>
#include <QSet>

namespace Tavrel::Testing {

bool looksDrawn(const QString &path)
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
