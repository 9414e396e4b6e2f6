#include "dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <cstdint>

namespace tembrix {
namespace {

// value * numerator / denominator, rounded to the nearest integer with halves
// away from zero, in 64 bits so that the product cannot overflow.
int MulDiv(int value, int numerator, int denominator) {
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = denominator / 2;
    const std::int64_t rounded =
        product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

constexpr int kQuartersPerBaseX = 4;
constexpr int kEighthsPerBaseY = 8;

}  // namespace

DialogUnits DialogUnits::FromFont(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half the width of 26 letters, rounded: the average over 52.
    const int baseX = (alphabetWidth / 26 + 1) / 2;
    return DialogUnits(baseX, metrics.height());
}

int DialogUnits::ToPixelsX(int units) const {
    return MulDiv(units, baseX_, kQuartersPerBaseX);
}

int DialogUnits::ToPixelsY(int units) const {
    return MulDiv(units, baseY_, kEighthsPerBaseY);
}

QRect DialogUnits::ToPixels(const QRect& units) const {
    return QRect(ToPixelsX(units.x()), ToPixelsY(units.y()), ToPixelsX(units.width()),
                 ToPixelsY(units.height()));
}

QSize DialogUnits::ToPixels(const QSize& units) const {
    return QSize(ToPixelsX(units.width()), ToPixelsY(units.height()));
}

}  // namespace tembrix
