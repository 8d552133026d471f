/*
 * Moves options between PData cells and an Options value, and captions, hit-tests and shuffles
 * keyboards held as layout strings. KeyboardCaption and KeyAt rely on one geometry, three
 * character cells per key with matching row indents, so a change to one needs a change to the
 * other. ScrambleLayout keeps the pair format, so both can take its result. DrawChaff picks a
 * character, and TakeChaff matches a typed key against the pending one.
 */
#include "pgp/pass_keyboard.h"

#include <cctype>
#include <cmath>

#include "core/state.h"
#include "core/util.h"
#include "platform/random.h"

namespace zvl::passkb {

const char* const kQwerty =
    "1!2@3#4$5%6^7&8*9(0)-_=+^^qQwWeErRtTyYuUiIoOpP[{]}^^aAsSdDfFgGhHjJkKlL;:'\"`~^^"
    "zZxXcCvVbBnNmM,<.>/?\\|";
const char* const kPlain =
    "aAbBcCdDeEfFgGhHiIjJkKlL^^mMnNoOpPqQrRsStTuUvVwWxX^^yYzZ1!2@3#4$5%6^7&8*9(0)^^"
    "-_=+\\|[{]};:'\",<.>/?`~";
const char* const kChaffAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-=\\~!@#$%^&*()_+|[]{};':,./"
    "<>?` \"";

namespace {

bool Numeric01(const std::string& cell) { return SafeVal(cell) != 0; }

// Cells 66, 67 and 76 set their box only when they hold a number; any other text leaves the
// box as it is (off in a new window).
void NumericFlag(const std::string& cell, bool& box) {
  std::string t = Trim(cell);
  if (t.empty()) return;
  char c = t[0];
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return;
  box = SafeVal(t) != 0;
}

std::string Flag01(bool on) { return on ? "1" : "0"; }
std::string TrueFalse(bool on) { return on ? "True" : "False"; }

}  // namespace

Options LoadOptions() {
  const auto& pd = St().PData;
  Options o;
  // The last cell that reads "True" wins; with none, style stays 0.
  for (int i = 0; i < 3; ++i)
    if (pd[PD::PassKeyboardStyleFirst + static_cast<std::size_t>(i)] == "True") o.style = i;
  // Choosing Qwerty checks Stagger; the stored cells then win.
  o.stagger = o.style == 0;
  if (!pd[PD::PassCustomKeys].empty()) o.customKeys = pd[PD::PassCustomKeys];
  o.stagger = Numeric01(pd[PD::PassStagger]);
  o.scramble = Numeric01(pd[PD::PassScramble]);
  o.autoClick = Numeric01(pd[PD::PassAutoClick]);
  o.delay = static_cast<int>(SafeVal(pd[PD::PassClickDelay]));
  o.vboard = Numeric01(pd[PD::PassVirtualBoard]);
  // Anything but "False" hides the typing, so an empty cell does too.
  o.hide = pd[PD::PassHideTyping] != "False";
  NumericFlag(pd[PD::PassGenerateChaff], o.generateChaff);
  // Generate Chaff checks Filter Chaff; the stored Filter Chaff is restored after it.
  if (o.generateChaff) o.filterChaff = true;
  NumericFlag(pd[PD::PassFilterChaff], o.filterChaff);
  NumericFlag(pd[PD::PassSound], o.sound);
  return o;
}

void SaveOptions(const Options& o) {
  auto& pd = St().PData;
  pd[PD::PassHideTyping] = TrueFalse(o.hide);
  pd[PD::PassCustomKeys] = o.customKeys;
  // At most one cell gets "True", so LoadOptions finds the same style again.
  for (int i = 0; i < 3; ++i)
    pd[PD::PassKeyboardStyleFirst + static_cast<std::size_t>(i)] = TrueFalse(o.style == i);
  pd[PD::PassStagger] = Flag01(o.stagger);
  pd[PD::PassScramble] = Flag01(o.scramble);
  pd[PD::PassAutoClick] = Flag01(o.autoClick);
  pd[PD::PassVirtualBoard] = Flag01(o.vboard);
  pd[PD::PassClickDelay] = std::to_string(o.delay);
  pd[PD::PassGenerateChaff] = Flag01(o.generateChaff);
  pd[PD::PassFilterChaff] = Flag01(o.filterChaff);
  pd[PD::PassSound] = Flag01(o.sound);
}

std::string KeyboardCaption(const std::string& layout, bool stagger) {
  if (layout.empty() || layout.size() % 2 != 0) return {};
  std::string shown;
  int row = 0;
  bool firstInRow = true;
  for (std::size_t i = 0; i + 1 < layout.size(); i += 2) {
    if (layout[i] == '^' && layout[i + 1] == '^') {
      shown += "\r\n";
      ++row;
      if (stagger) shown += std::string(static_cast<std::size_t>(row + 1), ' ');
      firstInRow = true;
      continue;
    }
    if (!firstInRow) shown += "  ";
    shown += static_cast<char>(std::toupper(static_cast<unsigned char>(layout[i])));
    firstInRow = false;
  }
  return shown;
}

std::string KeyAt(const std::string& layout, double x, double y, double charWidth, double rowHeight,
                  bool stagger, int shiftIndex) {
  int row = std::min(3, static_cast<int>(std::floor(y / rowHeight)));
  if (row < 0) row = 0;
  const double s = stagger ? 1 : 0;
  // The added cell lets a key's column begin left of its character; the row term follows the
  // stagger. With charWidth 192 and stagger, x = 960 in row 1 gives (960 + 192 - 192) / 576 =
  // 1.67, so column 1: the w of kQwerty, which the caption draws at cell 5, also 960.
  int col = static_cast<int>(std::floor((x + charWidth - row * charWidth * s) / (3 * charWidth)));
  col = std::max(0, std::min(12, col));
  std::size_t start = 0;
  for (int r = 0; r < row; ++r) {
    auto p = layout.find("^^", start);
    if (p == std::string::npos) return {};
    start = p + 2;
  }
  auto end = layout.find("^^", start);
  std::string rowText =
      layout.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::size_t at = static_cast<std::size_t>(col) * 2 + static_cast<std::size_t>(shiftIndex);
  // The column is capped at 12 whatever the row holds, so a press past the end of a shorter row is
  // turned away here.
  if (shiftIndex < 0 || at >= rowText.size()) return {};
  return std::string(1, rowText[at]);
}

std::string ScrambleLayout(const std::string& layout) {
  if (layout.size() % 2 != 0) return layout;
  // A layout whose every shuffle holds "^^^" (a custom one can be made so) would be drawn
  // for ever: after this many draws it stays as it is.
  constexpr int kMaxDraws = 1000;
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    std::string rest;
    for (std::size_t i = 0; i + 1 < layout.size(); i += 2)
      if (!(layout[i] == '^' && layout[i + 1] == '^')) rest += layout.substr(i, 2);
    std::string shuffled;
    while (!rest.empty()) {
      // A pair starts at an even offset (0-based): draw one of them.
      std::size_t p = RandomBelow(static_cast<std::uint32_t>(rest.size() / 2)) * 2;
      std::string pair = rest.substr(p, 2);
      shuffled += pair;
      std::string kept;
      // Drops every copy of the drawn pair, so rest shrinks by at least one pair each time and the
      // loop ends.
      for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
        if (rest.compare(i, 2, pair) != 0) kept += rest.substr(i, 2);
      rest = kept;
    }
    std::string rebuilt;
    std::size_t next = 0;
    for (std::size_t i = 0; i + 1 < layout.size(); i += 2) {
      if (layout[i] == '^' && layout[i + 1] == '^') {
        rebuilt += "^^";
      } else if (next < shuffled.size()) {
        rebuilt += shuffled.substr(next, 2);
        next += 2;
      }
    }
    // A pair such as "6^" at the end of a row gives "6^^^", where a search for "^^" hits one
    // character early and KeyAt would cut the rows in the wrong place.
    if (rebuilt.find("^^^") == std::string::npos) return rebuilt;
  }
  return layout;
}

int ScrambledSpaceLeft() { return static_cast<int>(RandomUnit() * 6241); }

Chaff DrawChaff() {
  Chaff c;
  // r runs from 1 to 20: 1 to 10 set n to 26, 11 to 15 to 62, and 16 to 20 leave it at 95. Each n
  // is the length of a leading part of kChaffAlphabet, so the alphabet's order and these sizes
  // must change together.
  int r = static_cast<int>(RandomUnit() * 20) + 1;
  int n = 95;
  if (r < 16) n = 62;
  if (r < 11) n = 26;
  c.nextIntervalMs = static_cast<int>(RandomUnit() * 100) + 30;
  c.character = kChaffAlphabet[static_cast<int>(n * RandomUnit())];
  return c;
}

// A key that does not match leaves pending as it is, so the chaff can still be taken when another
// key arrives first.
bool TakeChaff(std::string& pending, const std::string& keyText) {
  if (pending.empty() || keyText.size() != 1) return false;
  if (std::tolower(static_cast<unsigned char>(keyText[0])) !=
      std::tolower(static_cast<unsigned char>(pending[0])))
    return false;
  pending.clear();
  return true;
}

// A vertical move beyond the tremble fires at once, whatever the time. A sideways one must also
// come more than 0.6 seconds after the last tick, at a point where neither coordinate is 0.
bool AutoClickFires(double x, double y, double prevX, double prevY, double secondsSinceLast,
                    double tremble) {
  if (std::fabs(y - prevY) > tremble) return true;
  return x * y != 0 && secondsSinceLast > 0.6 && std::fabs(x - prevX) > tremble;
}

}  // namespace zvl::passkb
