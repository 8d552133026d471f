#pragma once
// Colour numbers as the stored settings keep them: a value of 0 or more is 0x00BBGGRR; a
// negative value names a system colour by its low byte (0x80000012 button text, 0x8000000F
// button face, ...). The windows turn a number into a colour of their palette with the Qt side
// (qt_colours.h); this half is plain and shared by every reader of colour settings.
#include <cstdint>
#include <string>

namespace zvl {

struct Rgb {
  int red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The roles of the system colours the settings use.
enum class SystemColour {
  None,           // not a system colour
  Window,         // 0x05 window background
  WindowText,     // 0x08 window text
  ButtonFace,     // 0x0F
  ButtonText,     // 0x12
  Highlight,      // 0x0D
  HighlightText,  // 0x0E
  GrayText,       // 0x11
  Other,          // any other system colour: shown as the window text colour
};

// The system colour a number names (None for an RGB value).
SystemColour SystemColourOf(long number);
// The RGB value of a number that is not a system colour (the low three bytes, red first).
Rgb RgbOf(long number);
// The stored number of an RGB colour.
long ColourNumber(const Rgb& rgb);
// The number as read from a setting (its numeric value; "&H8000000F" hex forms included).
long ColourNumberOf(const std::string& setting);

inline constexpr long kButtonTextColour = static_cast<long>(static_cast<std::int32_t>(0x80000012));
inline constexpr long kWindowColour = static_cast<long>(static_cast<std::int32_t>(0x80000005));
inline constexpr long kWindowTextColour = static_cast<long>(static_cast<std::int32_t>(0x80000008));
inline constexpr long kButtonFaceColour = static_cast<long>(static_cast<std::int32_t>(0x8000000F));

}  // namespace zvl
