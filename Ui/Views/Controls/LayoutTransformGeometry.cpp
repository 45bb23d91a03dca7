/*
 * Computes layout sizes for a 2 by 2 matrix. arrange() ties the steps together:
 * largestTransformedSize() finds the untransformed size that fits the room, the child's desired
 * size replaces it when it is too small, and bounds() measures the transformed box that is then
 * centred. Zero matrix entries and infinite room pass through the divisions as infinities or NaN,
 * so the order of the branches decides which values are used.
 */
#include "Ui/Views/Controls/LayoutTransformGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Tavrel::Ui::Views::Controls {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// std::min keeps the first operand when the second is NaN; the layout wants NaN through either side.
double minimum(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    return std::min(a, b);
}

} // namespace

LayoutTransformGeometry LayoutTransformGeometry::rotation(double degrees)
{
    // Whole quarter turns exactly, so that the axis-aligned branches of the layout are taken.
    const double quarter = degrees / 90.0;
    if (quarter == std::round(quarter)) {
        // The double modulo brings negative turns into 0 to 3: -90 degrees is quarter -1, which
        // becomes 3, the same matrix as for 270.
        switch (((int(quarter) % 4) + 4) % 4) {
        case 0:
            return {1.0, 0.0, 0.0, 1.0};
        case 1:
            return {0.0, 1.0, -1.0, 0.0};
        case 2:
            return {-1.0, 0.0, 0.0, -1.0};
        default:
            return {0.0, -1.0, 1.0, 0.0};
        }
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, s, -s, c};
}

QPointF LayoutTransformGeometry::map(QPointF point) const
{
    return {point.x() * m_m11 + point.y() * m_m21, point.x() * m_m12 + point.y() * m_m22};
}

QRectF LayoutTransformGeometry::bounds(const QRectF &rect) const
{
    // All four corners count, since a transform can swap or flip the sides: a quarter turn maps
    // 100 by 50 to a box from (-50, 0) to (0, 100).
    const QPointF corners[] = {map(rect.topLeft()), map(rect.topRight()), map(rect.bottomLeft()),
                               map(rect.bottomRight())};
    double left = corners[0].x();
    double right = left;
    double top = corners[0].y();
    double bottom = top;
    for (const QPointF &corner : corners) {
        left = std::min(left, corner.x());
        right = std::max(right, corner.x());
        top = std::min(top, corner.y());
        bottom = std::max(bottom, corner.y());
    }
    return {QPointF(left, top), QPointF(right, bottom)};
}

QSizeF LayoutTransformGeometry::largestTransformedSize(QSizeF available) const
{
    double w = available.width();
    double h = available.height();
    const bool widthInfinite = std::isinf(w);
    // An infinite side borrows the other one to keep the ratios usable; the flag lets the
    // axis-aligned branches put infinity back.
    if (widthInfinite)
        w = h;
    const bool heightInfinite = std::isinf(h);
    if (heightInfinite)
        h = w;

    // These are the intercepts of two limits on a size W by H: |m11|W + |m21|H <= w and |m12|W +
    // |m22|H <= h. A zero entry gives an infinite intercept, so that limit does not bound that
    // side.
    const double maxWidthFromWidth = std::abs(w / m_m11);
    const double maxHeightFromWidth = std::abs(w / m_m21);
    const double maxWidthFromHeight = std::abs(h / m_m12);
    const double maxHeightFromHeight = std::abs(h / m_m22);
    // Under a single limit, the rectangle of largest area has half of each intercept as its sides.
    const double idealWidthFromWidth = maxWidthFromWidth / 2;
    const double idealHeightFromWidth = maxHeightFromWidth / 2;
    const double idealWidthFromHeight = maxWidthFromHeight / 2;
    const double idealHeightFromHeight = maxHeightFromHeight / 2;
    const double slopeFromWidth = -(maxHeightFromWidth / maxWidthFromWidth);
    const double slopeFromHeight = -(maxHeightFromHeight / maxWidthFromHeight);

    // Returns before a NaN from 0 / 0 above can be used.
    if (w == 0 || h == 0)
        return {w, h};
    if (widthInfinite && heightInfinite)
        return {infinity, infinity};
    if (std::abs(determinant()) < singularDeterminant)
        return {0, 0};

    if (m_m12 == 0 || m_m21 == 0) {
        const double maxWidth = widthInfinite ? infinity : maxWidthFromWidth;
        const double maxHeight = heightInfinite ? infinity : maxHeightFromHeight;
        if (m_m12 == 0 && m_m21 == 0)
            return {maxWidth, maxHeight};
        if (m_m12 == 0) {
            // Here only the width limit ties both sides together. With m11, m21 and m22 all 1 and
            // a room of 100 by 30, the ideal height of 50 is capped at 30, which leaves a width of
            // 70.
            const double height = minimum(idealHeightFromWidth, maxHeight);
            return {maxWidth - std::abs(m_m21 * height / m_m11), height};
        }
        const double width = minimum(idealWidthFromHeight, maxWidth);
        return {width, maxHeight - std::abs(m_m12 * width / m_m22)};
    }
    if (m_m11 == 0 || m_m22 == 0) {
        // The axes are swapped here, so the room's height bounds the child's width: a quarter turn
        // in 200 by 100 gives 100 by 200.
        const double maxWidth = heightInfinite ? infinity : maxWidthFromHeight;
        const double maxHeight = widthInfinite ? infinity : maxHeightFromWidth;
        if (m_m11 == 0 && m_m22 == 0)
            return {maxWidth, maxHeight};
        if (m_m11 == 0) {
            const double height = minimum(idealHeightFromHeight, maxHeight);
            return {maxWidth - std::abs(m_m22 * height / m_m12), height};
        }
        const double width = minimum(idealWidthFromWidth, maxWidth);
        return {width, maxHeight - std::abs(m_m11 * width / m_m21)};
    }
    // The best point of one limit is taken if it also satisfies the other. For the matrix (1, 1,
    // -1, 1) and a room of 100 by 100, all intercepts are 100 and 50 <= -50 + 100 holds, so the
    // result is 50 by 50.
    if (idealHeightFromWidth <= slopeFromHeight * idealWidthFromWidth + maxHeightFromHeight)
        return {idealWidthFromWidth, idealHeightFromWidth};
    if (idealHeightFromHeight <= slopeFromWidth * idealWidthFromHeight + maxHeightFromWidth)
        return {idealWidthFromHeight, idealHeightFromHeight};
    // Neither best point satisfies both limits, so the answer is where the two lines cross.
    const double width = (maxHeightFromHeight - maxHeightFromWidth) / (slopeFromWidth - slopeFromHeight);
    return {width, slopeFromWidth * width + maxHeightFromWidth};
}

QRectF LayoutTransformGeometry::arrange(QSizeF finalSize, QSizeF childDesired) const
{
    QSizeF size = largestTransformedSize(finalSize);
    // One short side replaces both: 80 by 60 against a desired 100 by 50 becomes 100 by 50, not
    // 100 by 60.
    if (isSmaller(size, childDesired))
        size = childDesired;
    const QRectF box = bounds({QPointF(), size});
    // Subtracting the box's origin undoes the shift made by the transform: a quarter-turned 100 by
    // 50 child starts at x = -50, so in a room of 50 by 100 it is placed at x = 50.
    return {QPointF((finalSize.width() - box.width()) * 0.5 - box.x(),
                    (finalSize.height() - box.height()) * 0.5 - box.y()),
            size};
}

} // namespace Tavrel::Ui::Views::Controls
