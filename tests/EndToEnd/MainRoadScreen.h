#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace Tavrel::Testing {

// What the main road reads off the screen: where an archive's cover or pages are (by the colours the fake server
// draws them in) and whether two pictures differ where it matters.
class MainRoadScreen
{
public:
    MainRoadScreen() = delete;

    // The colour of the first panel the fake server draws on every page and cover of the archive.
    [[nodiscard]] static QColor panelColour(const QString &archiveId);
    // The middle of the largest patch of pixels near `colour` inside `area` (all of the picture when empty), or
    // none when fewer than `minimumPixels` match.
    [[nodiscard]] static std::optional<QPoint> findColour(const QImage &picture, QColor colour, QRect area = {},
                                                          int minimumPixels = 40);
    // The bounds of the pixels in `area` that differ clearly between the two pictures; empty when none do.
    [[nodiscard]] static QRect changedBounds(const QImage &before, const QImage &after, QRect area = {});
    // The share (0..1) of sampled pixels in `area` that differ clearly between the two pictures.
    [[nodiscard]] static double changedShare(const QImage &before, const QImage &after, QRect area = {});
};

} // namespace Tavrel::Testing
