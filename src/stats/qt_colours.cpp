/*
 * Converts stored colour numbers to QColor and back, taking system colours from the palette given,
 * so these follow the theme.
 */
#include "stats/qt_colours.h"

#include "stats/colour_map.h"

namespace zvl {

QColor ColourFromNumber(long number, const QPalette& palette) {
  switch (SystemColourOf(number)) {
    case SystemColour::None: {
      Rgb rgb = RgbOf(number);
      return QColor(rgb.red, rgb.green, rgb.blue);
    }
    case SystemColour::Window: return palette.color(QPalette::Base);
    case SystemColour::ButtonFace: return palette.color(QPalette::Button);
    case SystemColour::ButtonText: return palette.color(QPalette::ButtonText);
    case SystemColour::Highlight: return palette.color(QPalette::Highlight);
    case SystemColour::HighlightText: return palette.color(QPalette::HighlightedText);
    // Grey text needs the Disabled group; the role alone would give the colour of enabled text.
    case SystemColour::GrayText: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case SystemColour::WindowText:
    case SystemColour::Other: return palette.color(QPalette::Text);
  }
  return palette.color(QPalette::Text);
}

long NumberFromColour(const QColor& colour) {
  // Red is the low byte: pure red (255, 0, 0) is stored as 0x000000FF.
  return ColourNumber(Rgb{colour.red(), colour.green(), colour.blue()});
}

}  // namespace zvl
