#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace Tavrel::Ui::Views::Controls {

// The sizes of a layout transform: how much room a child may ask for so that, transformed, it still fits the room
// given, and where it goes so that the transformed child sits centred. Only the linear part of the matrix counts.
// Plain arithmetic: infinite available sizes are allowed (a scroller's content), divisions by zero give what
// floating point gives.
class LayoutTransformGeometry
{
public:
    // Determinants below this are treated as a collapse to nothing (ten machine epsilons).
    static constexpr double singularDeterminant = 2.220446049250313e-15;

    LayoutTransformGeometry() = default;
    LayoutTransformGeometry(double m11, double m12, double m21, double m22)
        : m_m11(m11), m_m12(m12), m_m21(m21), m_m22(m22)
    {
    }
    [[nodiscard]] static LayoutTransformGeometry scale(double sx, double sy) { return {sx, 0.0, 0.0, sy}; }
    [[nodiscard]] static LayoutTransformGeometry rotation(double degrees);

    [[nodiscard]] double m11() const { return m_m11; }
    [[nodiscard]] double m12() const { return m_m12; }
    [[nodiscard]] double m21() const { return m_m21; }
    [[nodiscard]] double m22() const { return m_m22; }
    [[nodiscard]] double determinant() const { return m_m11 * m_m22 - m_m12 * m_m21; }
    [[nodiscard]] bool operator==(const LayoutTransformGeometry &other) const = default;

    // The point transformed (row vector times matrix, as the toolkit's matrices work).
    [[nodiscard]] QPointF map(QPointF point) const;
    // The axis-aligned box around the rectangle once transformed.
    [[nodiscard]] QRectF bounds(const QRectF &rect) const;

    // The largest untransformed size whose transform fits into `available`.
    [[nodiscard]] QSizeF largestTransformedSize(QSizeF available) const;
    // What the control asks for, given what the child asked for when measured with largestTransformedSize().
    [[nodiscard]] QSizeF desiredSize(QSizeF childDesired) const { return bounds({QPointF(), childDesired}).size(); }
    // The child's rectangle (untransformed size, placed so that the transformed child is centred in `finalSize`).
    [[nodiscard]] QRectF arrange(QSizeF finalSize, QSizeF childDesired) const;

    // (w1, h1) is smaller than (w2, h2) when either side is; NaN compares false.
    [[nodiscard]] static bool isSmaller(QSizeF a, QSizeF b) { return a.width() < b.width() || a.height() < b.height(); }

private:
    double m_m11 = 1.0;
    double m_m12 = 0.0;
    double m_m21 = 0.0;
    double m_m22 = 1.0;
};

} // namespace Tavrel::Ui::Views::Controls
