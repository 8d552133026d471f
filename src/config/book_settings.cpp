/*
 * Moves the book settings between the text cells of the shared configuration and a plain
 * BookSettings value, and supplies the fixed lists and labels shown with them. LoadBookSettings
 * and StoreBookSettings mirror each other cell by cell, so a change to one needs the same change
 * in the other. Storing touches only the cells in memory.
 */
#include "config/book_settings.h"

#include <cmath>

#include "config/profiles.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

namespace {

constexpr auto kBooksSection = CnfSec::Books;
// The three cells are addressed as base + 0, 1, 2 and must stay adjacent and in the order of
// QuoteChoice, because StoreBookSettings uses the enum value as the offset.
constexpr int kFirstQuoteCell = CnfBooks::QuoteAlways;  // always, never, prompt
constexpr int kFirstTextCell = CnfBooks::QuoteChars;    // then signature, choice lists

// The headings both lists share, then the list's own "In message/article ..." entries.
std::vector<std::string> Headings(const std::string& in, bool withGroups) {
  std::vector<std::string> list;
  const char* const whos[] = {"$from", "$name", "$address"};
  // The order built here is the order of the list: six dated entries, then three each for the bare
  // name, the message id and the subject, then kNoHeading, 16 in all. The newsgroup entries add
  // six before the last, making 22.
  for (const char* when : {"$date", "$datetime"})
    for (const char* who : whos) list.push_back(std::string("On ") + when + ", " + who + " wrote:");
  for (const char* who : whos) list.push_back(std::string(who) + " wrote:");
  for (const char* who : whos) list.push_back(in + " $message-id, " + who + " wrote:");
  for (const char* who : whos) list.push_back(in + " \"$subject\", " + who + " wrote:");
  if (withGroups)
    for (const char* groups : {"$newsgroup", "$newsgroups"})
      for (const char* who : whos)
        list.push_back(std::string("In ") + groups + ", " + who + " wrote:");
  list.push_back(kNoHeading);
  return list;
}

}  // namespace

const std::vector<std::string>& MailReplyHeadings() {
  static const std::vector<std::string> kList = Headings("In message", false);
  return kList;
}

const std::vector<std::string>& NewsReplyHeadings() {
  static const std::vector<std::string> kList = Headings("In article", true);
  return kList;
}

TextFont DefaultTextFont() { return {"Courier New", 9, false}; }

int WholePoints(double points) {
  // The default rounding mode rounds a half to the even neighbour.
  return static_cast<int>(std::nearbyint(points));
}

std::string FontLabel(const TextFont& font) {
  // SignPosition puts a blank before a number that is not negative, so " /" and " 9" join to " /
  // 9".
  return font.name + " /" + SignPosition(font.size) + (font.bold ? " Bold" : "");
}

BookSettings LoadBookSettings() {
  const auto& cnf = St().Cnf[kBooksSection];
  BookSettings s;
  for (std::size_t i = 0; i < s.chk.size(); ++i) s.chk[i] = CheckValue(cnf[i]);
  // Must follow the loop, which has already filled this box from the empty cell. Only a cell that
  // was never filled counts as checked; a stored 0 stays cleared.
  if (cnf[kZeroWarningsBox].empty()) s.chk[kZeroWarningsBox] = 1;
  // The first "True" wins, and the prompt cell is not read: with neither of the other two set, the
  // choice falls back to prompting.
  s.quote = cnf[kFirstQuoteCell] == "True"       ? kQuoteAlways
            : cnf[kFirstQuoteCell + 1] == "True" ? kQuoteNever
                                                 : kQuotePrompt;
  for (std::size_t i = 0; i < s.txt.size(); ++i) s.txt[i] = cnf[kFirstTextCell + i];
  s.heading = {cnf[CnfBooks::MailReplyHeading], cnf[CnfBooks::NewsReplyHeading]};
  s.font.name = cnf[CnfBooks::TextFontName];
  s.font.size = static_cast<int>(SafeVal(cnf[CnfBooks::TextFontSize]));
  s.font.bold = cnf[CnfBooks::TextFontBold] == "True";
  return s;
}

void StoreBookSettings(const BookSettings& s) {
  auto& cnf = St().Cnf[kBooksSection];
  for (std::size_t i = 0; i < s.chk.size(); ++i) cnf[i] = SignPosition(s.chk[i]);
  // Rewrites all three cells, so an earlier choice cannot stay "True" beside the new one.
  for (int i = 0; i < 3; ++i) cnf[kFirstQuoteCell + i] = s.quote == i ? "True" : "False";
  for (std::size_t i = 0; i < s.txt.size(); ++i) cnf[kFirstTextCell + i] = s.txt[i];
  cnf[CnfBooks::MailReplyHeading] = s.heading[0];
  cnf[CnfBooks::NewsReplyHeading] = s.heading[1];
  cnf[CnfBooks::TextFontName] = s.font.name;
  cnf[CnfBooks::TextFontSize] = SignPosition(s.font.size);
  cnf[CnfBooks::TextFontBold] = s.font.bold ? "True" : "False";
}

bool ConfirmZeroWarningsOff() {
  // The second button, No, is preselected, so simply pressing Enter does not confirm switching the
  // warnings off.
  return MsgBox(Lang(LangId::AskZeroRemailerWarningsOff),
                mb::YesNo | mb::Exclamation | mb::DefaultButton2,
                Lang(LangId::ZeroRemailerWarnings), mb::Yes) == mb::Yes;
}

}  // namespace zvl
