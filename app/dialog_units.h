#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace tembrix {

// The dialog is laid out in dialog units, which scale with its font: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its character height. Positions and sizes are
// mapped one by one, each rounded to the nearest pixel (halves away from
// zero), so a control keeps its size in pixels wherever it stands.
class DialogUnits {
  public:
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    // The base units of font. The average width is taken over the 52 Latin
    // letters, not over all glyphs: a CJK font's wide glyphs would otherwise
    // almost double it.
    static DialogUnits FromFont(const QFont& font);

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(const QRect& units) const;
    QSize ToPixels(const QSize& units) const;

  private:
    int baseX_;
    int baseY_;
};

}  // namespace tembrix
