/*
 * Converts stored colour numbers, which carry red in the low byte, to and from their three
 * channels, and tells apart the negative ones that name a system colour. Text from a setting goes
 * through ColourNumberOf first; the sign of its result then decides whether SystemColourOf or
 * RgbOf applies.
 */
#include "stats/colour_map.h"

#include <cstdlib>

#include "core/util_text.h"

namespace zvl {

SystemColour SystemColourOf(long number) {
  if (number >= 0) return SystemColour::None;
  switch (number & 0xFF) {
    case 0x05: return SystemColour::Window;
    case 0x08: return SystemColour::WindowText;
    case 0x0D: return SystemColour::Highlight;
    case 0x0E: return SystemColour::HighlightText;
    case 0x0F: return SystemColour::ButtonFace;
    case 0x11: return SystemColour::GrayText;
    case 0x12: return SystemColour::ButtonText;
    default: return SystemColour::Other;
  }
}

Rgb RgbOf(long number) {
  return Rgb{static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
             static_cast<int>((number >> 16) & 0xFF)};
}

long ColourNumber(const Rgb& rgb) {
  return (rgb.red & 0xFF) | ((rgb.green & 0xFF) << 8) | (static_cast<long>(rgb.blue & 0xFF) << 16);
}

long ColourNumberOf(const std::string& setting) {
  std::string text = Trim(setting);
  if (text.size() > 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
    unsigned long value = std::strtoul(text.c_str() + 2, nullptr, 16);
    // The value is cut to 32 bits and read as signed, so "&H8000000F" gives -2147483633, negative
    // even where long has 64 bits.
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  }
  double value = SafeVal(text);
  if (value < -2147483648.0 || value > 4294967295.0) return 0;
  if (value > 2147483647.0)  // a system colour written unsigned
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  return static_cast<long>(value);
}

}  // namespace zvl
