/*
 * Finds colours in screenshots and measures how far two screenshots differ, with no state between
 * calls. The colour from panelColour() comes from a page rendered by the fake server's own
 * builder, and findColour() then looks for it in a picture of the screen. Pixels are compared
 * through near() with a tolerance. Areas and results are in the picture's own pixel coordinates.
 */
#include "tests/EndToEnd/MainRoadScreen.h"

#include "tools/FakeServer/FakeArchiveBuilder.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Tavrel::Testing {

namespace {

// Each channel is compared by itself, limits included, and alpha is ignored: with tolerance 10, a
// red of 100 matches 90 to 110 but not 111.
bool near(QRgb a, QColor b, int tolerance)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
        && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

QColor MainRoadScreen::panelColour(const QString &archiveId)
{
    // Drawn as the server draws it, then read where the first panel always is: its most common colour, which
    // no stroke or border of the panel outweighs.
    const QSize size(400, 600);
    const QImage page = Tools::FakeArchiveBuilder::renderPage(archiveId, 1, size);
    const int margin = std::min(size.width(), size.height()) / 20;
    const int top = margin + size.height() / 12;
    // For 400 x 600 the margin is 20 and top is 70, so this is a 90 x 112 rectangle at (24, 74).
    const QRect panel(margin + 4, top + 4, (size.width() - 2 * margin) / 4, (size.height() - 2 * margin) / 5);
    QHash<QRgb, int> counts;
    for (int y = panel.top(); y <= panel.bottom(); ++y) {
        for (int x = panel.left(); x <= panel.right(); ++x)
            ++counts[page.pixel(x, y)];
    }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

std::optional<QPoint> MainRoadScreen::findColour(const QImage &picture, QColor colour, QRect area, int minimumPixels)
{
    const QRect bounds = area.isEmpty() ? picture.rect() : area.intersected(picture.rect());
    // Scaled and compressed pictures move a colour by a few steps.
    constexpr int Tolerance = 10;
    constexpr int Cell = 24;
    // Matches counted per cell; the cell with the most, grown over its matching neighbours, is the patch.
    const int columns = bounds.width() / Cell + 1;
    // The extra column and row take the remainder: a width of 100 gives 5 columns, and offset 99
    // falls in column 4.
    const int rows = bounds.height() / Cell + 1;
    std::vector<int> cells(size_t(columns) * size_t(rows), 0);
    int total = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if (near(picture.pixel(x, y), colour, Tolerance)) {
                // Row by row: with 5 columns, the offset (50, 30) is column 2 of row 1, index 7,
                // which is split back into 2 and 1 below.
                ++cells[size_t((y - bounds.top()) / Cell) * size_t(columns) + size_t((x - bounds.left()) / Cell)];
                ++total;
            }
        }
    }
    // The minimum is held against the matches of the whole area, not those of the best cell.
    if (total < minimumPixels)
        return std::nullopt;
    const auto best = std::max_element(cells.begin(), cells.end());
    const int index = int(best - cells.begin());
    const int cellX = index % columns;
    const int cellY = index / columns;
    // The centre of the matches in the best cell and its eight neighbours.
    qint64 sumX = 0;
    qint64 sumY = 0;
    qint64 count = 0;
    // A patch may straddle cell borders, so a 72 x 72 square around the best cell is averaged. At
    // an edge it reaches outside the bounds, and the intersection keeps pixel() within the
    // picture.
    const QRect around(bounds.left() + (cellX - 1) * Cell, bounds.top() + (cellY - 1) * Cell, 3 * Cell, 3 * Cell);
    const QRect scan = around.intersected(bounds);
    for (int y = scan.top(); y <= scan.bottom(); ++y) {
        for (int x = scan.left(); x <= scan.right(); ++x) {
            if (near(picture.pixel(x, y), colour, Tolerance)) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    // Reached when the minimum is zero or less and nothing matched; it prevents a division by
    // zero.
    if (count == 0)
        return std::nullopt;
    return QPoint(int(sumX / count), int(sumY / count));
}

QRect MainRoadScreen::changedBounds(const QImage &before, const QImage &after, QRect area)
{
    // Pictures that cannot be compared give the same empty result as equal ones, whereas
    // changedShare() reports them as wholly changed.
    if (before.size() != after.size() || before.isNull())
        return {};
    const QRect bounds = area.isEmpty() ? before.rect() : area.intersected(before.rect());
    QRect changed;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if (!near(after.pixel(x, y), QColor(before.pixel(x, y)), 24))
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

double MainRoadScreen::changedShare(const QImage &before, const QImage &after, QRect area)
{
    if (before.size() != after.size() || before.isNull())
        return 1.0;
    const QRect bounds = area.isEmpty() ? before.rect() : area.intersected(before.rect());
    qint64 sampled = 0;
    qint64 changed = 0;
    // Every third pixel of every third row: 90 x 90 pixels give 900 samples, so 9 changed ones
    // make 0.01.
    for (int y = bounds.top(); y <= bounds.bottom(); y += 3) {
        for (int x = bounds.left(); x <= bounds.right(); x += 3) {
            const QRgb a = before.pixel(x, y);
            ++sampled;
            changed += near(after.pixel(x, y), QColor(a), 24) ? 0 : 1;
        }
    }
    // An area wholly outside the picture has no samples and counts as unchanged.
    return sampled ? double(changed) / double(sampled) : 0.0;
}

} // namespace Tavrel::Testing
