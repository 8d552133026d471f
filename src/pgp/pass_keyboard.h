#pragma once
// The logic of the passphrase window (frmPass): its stored options, the on-screen keyboard
// (layouts, drawing, which key a click hits, shuffling) and the chaff keystrokes. The window
// itself (frm_pass.h) shows this state and forwards events.
#include <string>

namespace zvl::passkb {

// Keys as pairs: the character typed normally, then the one typed shifted; "^^" ends a row.
extern const char* const kQwerty;
extern const char* const kPlain;
// The characters chaff is drawn from: 26 lower-case letters, 26 capitals, 10 digits, the rest.
extern const char* const kChaffAlphabet;

// Geometry in twips (the window converts at its edge).
constexpr int kKeyWidth = 576, kCharWidth = 192, kRowHeight = 372;
constexpr int kSpaceLeft = 2820;
constexpr int kFullWidth = 7440, kFullHeight = 5628, kSmallWidth = 6804, kSmallHeight = 2904;

struct Options {
  bool hide = true;
  bool sound = false;
  bool generateChaff = false;
  bool filterChaff = false;
  bool vboard = false;
  int style = 0;  // 0 Qwerty, 1 Plain, 2 Custom
  std::string customKeys = kQwerty;
  bool stagger = false, scramble = false, autoClick = false;
  int delay = 0;  // Auto-Click delay in ms; 0: not stored
};

// The options as stored in PData 41, 57..67 and 76 (see the window's table of cells): an empty
// PData gives Qwerty, hidden typing, nothing else on.
Options LoadOptions();
void SaveOptions(const Options& o);

// What the keyboard label shows: one upper-case character per key, three character cells per
// key, rows on their own lines (CR LF), indented by 2, 3 and 4 blanks with `stagger`. Empty for
// an empty layout or one of odd length.
std::string KeyboardCaption(const std::string& layout, bool stagger);

// The character a press at (x, y) (from the label's top left corner, in units of which one
// character cell is `charWidth` wide and one row `rowHeight` high) types: row from y (at most
// the fourth), key from x (rows shifted back by one character each with `stagger`), then the
// key's normal (shiftIndex 0) or shifted (1) character. Empty when the row holds no such key.
std::string KeyAt(const std::string& layout, double x, double y, double charWidth, double rowHeight,
                  bool stagger, int shiftIndex);

// A shuffled copy of the layout: every key keeps its pair, every row its number of keys, only
// the keys' places change; drawn again until no "^^^" appears. A key pair that occurs twice
// loses both copies (the rows then lack keys at their ends).
std::string ScrambleLayout(const std::string& layout);

// The space bar's place while Scramble is on: 0..6240 twips.
int ScrambledSpaceLeft();

// One chaff keystroke: the character (half of them lower-case letters, a quarter letters or
// digits, a quarter any character of the alphabet) and the interval to the next one (30..129).
struct Chaff {
  char character = 0;
  int nextIntervalMs = 500;
};
Chaff DrawChaff();

// A key that reaches the passphrase box while a chaff keystroke is pending: true when it is
// taken for the chaff (same letter, either case), which is then no longer pending.
bool TakeChaff(std::string& pending, const std::string& keyText);

// Auto-Click: whether the pointer that rests at (x, y) after resting at (prevX, prevY) types,
// given the seconds since the last tick and the tremble allowed (100 twips in the same unit).
bool AutoClickFires(double x, double y, double prevX, double prevY, double secondsSinceLast,
                    double tremble);

}  // namespace zvl::passkb
