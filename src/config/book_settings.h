#pragma once
// The book settings (section 2 of Cnf) as their dialog shows and stores them: eleven options,
// the quoting of answers, the quote characters, the global signature, the two choice lists,
// the reply headings and the text font of the book windows.
#include <array>
#include <string>
#include <vector>

namespace zvl {

// The fixed entries of the reply heading lists (mail answers, news follow-ups); the user may
// type any other heading. "<< NONE >>" (or an empty heading) means no heading line.
const std::vector<std::string>& MailReplyHeadings();
const std::vector<std::string>& NewsReplyHeadings();
inline constexpr char kNoHeading[] = "<< NONE >>";

struct TextFont {
  std::string name;
  int size = 0;  // whole points
  bool bold = false;
};
TextFont DefaultTextFont();  // Courier New, 9 points, not bold
// A size chosen in the font dialog in whole points: to the nearest, a half to the even one.
int WholePoints(double points);
// The font label: "Courier New / 9", " Bold" behind it for a bold font.
std::string FontLabel(const TextFont& font);

enum QuoteChoice { kQuoteAlways = 0, kQuoteNever = 1, kQuotePrompt = 2 };
inline constexpr int kZeroWarningsBox = 4;  // "Zero remailer warnings", Cnf(2,4)

struct BookSettings {
  std::array<int, 11> chk{};  // Cnf(2,0..10); check values 0 to 2
  int quote = kQuotePrompt;   // Cnf(2,15..17)
  // Quote characters, global signature, header choice list, directive choice list:
  // Cnf(2,18..21).
  std::array<std::string, 4> txt;
  std::array<std::string, 2> heading;  // mail, news: Cnf(2,28), (2,29)
  TextFont font;                       // Cnf(2,25..27)
};

// The dialog's opening state. "Zero remailer warnings" shows its stored state, checked while
// the cell is empty.
BookSettings LoadBookSettings();
// Writes every cell the dialog edits, in the stored forms (" 1", "True", " 9").
void StoreBookSettings(const BookSettings& settings);

// The question when "Zero remailer warnings" has just been cleared: true keeps it cleared.
bool ConfirmZeroWarningsOff();

}  // namespace zvl
