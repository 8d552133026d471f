/*
 * Edits mail header text kept as CR LF lines, finding a line by its name at the line start. Text
 * typed or chosen in a picker is split at its colon and goes either to an addressing field or
 * through WriteHeaderLine into the picker's header box. Boxes 0 and 1 are two copies of one text,
 * brought alike when the page changes, so TabBeforeClick must run before TabClick sets the new
 * page. The address search and the key choice work on the same document and mark it dirty when
 * they change a field.
 */
#include "bookwin/header_fields.h"

#include "bookwin/book_window.h"
#include "bookwin/chain_editor.h"
#include "core/address_helpers.h"
#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "pgp/key_choice.h"

namespace zvl {

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::size_t kHeaderClearLines = 1001;
// An index, not a count: entries 0 to 1000 can be searched.
constexpr int kAddressSearchLast = 1000;

// An empty part is found in any text, so StarCandidate tests its search text before it calls this.
bool ContainsNoCase(const std::string& text, const std::string& part) {
  return Lower(text).find(Lower(part)) != npos;
}

// The offset is compared with the size first; beyond the end the unsigned subtraction would wrap
// to a huge number.
bool StartsNoCase(const std::string& text, std::size_t at, const std::string& prefix) {
  return at <= text.size() && text.size() - at >= prefix.size() &&
         Lower(text.substr(at, prefix.size())) == Lower(prefix);
}

// Offset of the first line at or after line start `from` that begins with `name` (no case).
std::size_t FindHeaderLine(const std::string& box, const std::string& name, std::size_t from = 0) {
  // Only a prefix is compared, so the name must bring its colon: "To" alone would also hit "Topic:
  // x".
  for (std::size_t at = from; at < box.size();) {
    if (StartsNoCase(box, at, name)) return at;
    const std::size_t crlf = box.find("\r\n", at);
    if (crlf == npos) break;
    at = crlf + 2;
  }
  return npos;
}

bool EndsWithCrLf(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

// While the flag is up HeaderPickerChange returns at once, so text the program puts into a picker
// is not taken for typing and written to the header box.
void SetPicker(BookWindowModel& m, int i, const std::string& text, TextCaret caret) {
  m.IgnoreEditEvents = true;
  m.fields.picker[static_cast<std::size_t>(i)] = text;
  m.fields.pickerCaret[static_cast<std::size_t>(i)] = caret;
  m.IgnoreEditEvents = false;
}

}  // namespace

std::size_t WriteHeaderLine(std::string& box, const std::string& name, const std::string& line) {
  std::size_t at = FindHeaderLine(box, name);
  if (at == npos) {
    // A last line without its CR LF is closed first, or the new header would run on from it. With
    // "To: a" and its line end in the box, adding "Cc: b" gives the caret 7 + 5 = 12, just before
    // the new line end.
    if (!box.empty() && !EndsWithCrLf(box)) box += "\r\n";
    box += line;
    const std::size_t caret = box.size();
    box += "\r\n";
    return caret;
  }
  std::size_t end = box.find("\r\n", at);
  // The steps below need a line end after the line, so an unfinished last line gets one and end
  // points at its CR.
  if (end == npos) {
    box += "\r\n";
    end = box.size() - 2;
  }
  box.replace(at, end - at, line);
  const std::size_t caret = at + line.size();
  // Erasing moves the following line to the same offset, so next is not advanced and duplicates
  // that stand together all go. They lie behind the caret, which stays valid.
  for (std::size_t next = caret + 2; (next = FindHeaderLine(box, name, next)) != npos;) {
    const std::size_t lineEnd = box.find("\r\n", next);
    box.erase(next, lineEnd == npos ? npos : lineEnd + 2 - next);
  }
  return caret;
}

std::string RecaseHeaderName(const std::string& name) {
  std::string out = Lower(name);
  for (std::size_t k = 0; k < out.size(); ++k)
    if (k == 0 || out[k - 1] == '-')
      out[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[k])));
  return out;
}

// An i other than 1 or 2 gives box 0, so the index stays inside the array.
std::string& HeaderBox(BookWindowModel& m, int i) {
  return i == 2 ? m.doc->txtHeaders2 : m.doc->txtHeaders[i == 1 ? 1 : 0];
}

void HeaderPickerChange(BookWindowModel& m, int i) {
  if (m.IgnoreEditEvents || !m.doc) return;
  const std::string t = m.fields.picker[static_cast<std::size_t>(i)];
  const std::size_t colon = t.find(':');
  if (colon == npos) return;
  const std::string bare = Trim(t.substr(0, colon));
  // A name with a blank is no header; an empty one would write a line of no header at all.
  if (bare.empty() || bare.find(' ') != npos) return;
  const std::string name = RecaseHeaderName(bare + ":");
  // "anon-TO:x" gives the name "Anon-To:" and the line "Anon-To: x", with one blank after the
  // colon however many were typed.
  const std::string line = name + " " + TrimLeft(t.substr(colon + 1));
  const std::size_t caret = WriteHeaderLine(HeaderBox(m, i), name, line);
  // Trailing blanks are no difference: "Subject:" makes the line "Subject: ", and showing that
  // would bring the blank back each time the user deletes it.
  if (TrimRight(line) != TrimRight(t)) SetPicker(m, i, line, TextCaret{line.size(), 0});
  m.fields.boxCaret[static_cast<std::size_t>(i)] = TextCaret{caret, 0};
  m.doc->dirty = true;
}

void HeaderPickerChoose(BookWindowModel& m, int i, const std::string& item) {
  if (!m.doc) return;
  const std::size_t colon = item.find(':');
  // A blank item goes on and leaves the picker blank; other text without a colon is ignored.
  if (!Trim(item).empty() && colon == npos) return;
  BookDocument& d = *m.doc;
  bool routed = false;
  // Address items fill the document's fields instead of the header text, except in the directive
  // box 2, where they stay lines. The post names keep the whole item in the To field, because
  // FillFields in reply_quote.cpp looks for such a prefix there.
  if (i < 2 && colon != npos) {
    const std::string name = Lower(Trim(item.substr(0, colon)));
    const std::string value = TrimLeft(item.substr(colon + 1));
    routed = true;
    if (name == "subject")
      d.txtSubject = value;
    else if (name == "to")
      d.cboTo[0] = value;
    else if (name == "post" || name == "post-to" || name == "anon-post-to")
      d.cboTo[0] = item;
    else if (name == "cc")
      d.cboTo[1] = value;
    else if (name == "bcc")
      d.cboTo[2] = value;
    else if (name == "nym-commands")
      d.cboNC = value;
    else
      routed = false;
  }
  if (routed) d.dirty = true;
  // A routed item empties the picker, so the HeaderPickerChange below finds no colon and writes no
  // line.
  m.fields.picker[static_cast<std::size_t>(i)] = routed ? std::string() : item;
  m.fields.pickerCaret[static_cast<std::size_t>(i)] = TextCaret{routed ? 0 : item.size(), 0};
  HeaderPickerChange(m, i);
  m.fields.focusBox = i;
}

bool HeaderPickerEnter(BookWindowModel& m, int i) {
  // HeaderPickerChange has written the line by now, so emptying the picker takes nothing out of
  // the box.
  if (m.fields.picker[static_cast<std::size_t>(i)].find(':') == npos) return false;
  SetPicker(m, i, "", TextCaret{});
  return true;
}

bool HeaderPickerColon(BookWindowModel& m, int i) {
  const std::string t = m.fields.picker[static_cast<std::size_t>(i)];
  if (t.find(':') != npos || Trim(t).empty() || !m.doc) return false;
  const std::string& box = HeaderBox(m, i);
  const std::size_t at = FindHeaderLine(box, Trim(t) + ":");
  if (at == npos) return false;
  // The last line may lack a line end; min then turns npos into the size of the box.
  const std::size_t end = std::min(box.find("\r\n", at), box.size());
  const std::string existing = box.substr(at, end - at);
  const std::size_t value = existing.find(':') + 1;
  // For "Subject: hello" the value starts at 8 and the selection is 6 long, blank included. Typing
  // over it is fine, as HeaderPickerChange puts the blank back.
  SetPicker(m, i, existing, TextCaret{value, existing.size() - value});
  m.fields.boxCaret[static_cast<std::size_t>(i)] = TextCaret{at, 0};
  return true;
}

void HeaderPickerFocusOut(BookWindowModel& m, int i) { SetPicker(m, i, "", TextCaret{}); }

void HeaderBoxMouseDown(BookWindowModel& m, const TextCaret& caret) { m.fields.held.Press(caret); }

bool HeaderBoxDoubleClick(BookWindowModel& m, int i, std::size_t at) {
  if (i < 0 || i > 1 || !m.doc || !m.doc->tabBookEnabled) return false;
  if (SafeVal(St().Cnf[CnfSec::Books][CnfBooks::DoubleClickOpensWindow]) != 1) return false;
  const int page = m.fields.page == 0 ? 1 : 0;
  // The order matters: TabBeforeClick copies from the page still in front, and on pages 0 and 1
  // this makes the offset valid in the other box too.
  TabBeforeClick(m);
  TabClick(m, page);
  m.fields.boxCaret[static_cast<std::size_t>(page)] = TextCaret{at, 0};
  m.fields.focusBox = page;
  // The next release in box 0 or 1 then passes the selection of the last press to the other box,
  // through HeaderBoxMouseUp.
  m.fields.held.Arm();
  return true;
}

bool HeaderBoxMouseUp(BookWindowModel& m, int i) {
  if (i < 0 || i > 1) return false;
  return m.fields.held.Release(m.fields.boxCaret[static_cast<std::size_t>(1 - i)]);
}

void TabBeforeClick(BookWindowModel& m) {
  if (!m.doc) return;
  BookDocument& d = *m.doc;
  if (d.fraRemEditVisible) CmdRemEditClick(m, 0);
  // The copy goes out of the page being left, so page must still hold its number. Leaving page 2
  // copies nothing.
  if (m.fields.page == 0) d.txtHeaders[1] = d.txtHeaders[0];
  if (m.fields.page == 1) d.txtHeaders[0] = d.txtHeaders[1];
}

void TabClick(BookWindowModel& m, int page) {
  m.fields.page = page < 0 || page > 2 ? 0 : page;
  if (m.doc) m.doc->extraTabInFront = m.fields.page == 1;
}

void LblAttachClick(BookWindowModel& m) {
  TabBeforeClick(m);
  TabClick(m, 1);
}

void CmdHeaderClearClick(BookWindowModel& m) {
  if (!m.doc) return;
  BookDocument& d = *m.doc;
  // Outside the Extra page box 0 counts as the current text and is brought over before the names
  // are read.
  if (m.fields.page != 1) d.txtHeaders[1] = d.txtHeaders[0];
  const std::string& box = d.txtHeaders[1];
  std::string out;
  std::size_t lines = 0;
  // Blank lines do not count towards the limit, and lines after it are dropped. A lone LF ends a
  // line here as well.
  for (std::size_t at = 0; at < box.size() && lines < kHeaderClearLines;) {
    std::size_t end = box.find('\n', at);
    if (end == npos) end = box.size();
    std::string line = box.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    if (t.empty()) continue;
    ++lines;
    const std::size_t colon = t.find(':');
    // What has no proper header name is left out of the result; "Subject: hi" becomes "Subject: "
    // with its value gone.
    if (colon == npos || t.substr(0, colon).find(' ') != npos) continue;
    out += t.substr(0, colon) + ": \r\n";
  }
  d.txtHeaders[0] = d.txtHeaders[1] = out;
  d.cboTo = {};
  d.cboNC.clear();
  d.txtSubject.clear();
  d.cboNym.clear();
  d.dirty = true;
}

void CmdToClick(BookWindowModel& m, int i) {
  if (!m.doc || i < 0 || i > 2) return;
  std::string& box = m.doc->cboTo[static_cast<std::size_t>(i)];
  auto& f = m.fields;
  if (box.empty()) return ShowConfigDialog(10, 0);
  const int count = St().AddrCount;
  if (count <= 0) return;
  std::string text = box;
  int start = 0;
  // The box still shows the last hit, so this click continues that search. If "ann" hit entry 4,
  // it looks for "ann" from entry 5; searching for the whole entry would only find entry 4 again.
  if (box == f.searchShown && i == f.searchBox) {
    text = f.searchText;
    start = f.searchNext;
  }
  // The address list can have become shorter since the last click.
  if (start > count - 1) start = 0;
  const int last =
      std::min({count - 1, kAddressSearchLast, static_cast<int>(St().Addr.size()) - 1});
  for (int k = start; k <= last; ++k) {
    const std::string& entry = St().Addr[static_cast<std::size_t>(k)];
    if (!ContainsNoCase(entry, text)) continue;
    box = entry;
    m.doc->dirty = true;
    f.searchShown = entry;
    f.searchBox = i;
    f.searchText = text;
    f.searchNext = k == count - 1 ? 0 : k + 1;
    return;
  }
  // Nothing from start to the end matched. The box keeps its text, the editor opens, and the next
  // click begins at entry 0.
  f.searchNext = 0;
  ShowConfigDialog(10, 0);
}

KeyBoxKey KeyBoxKeyPress(int qtKey, bool printable) {
  constexpr int kQtKeyBackspace = 0x01000003, kQtKeyUp = 0x01000013, kQtKeyDown = 0x01000015;
  if (qtKey == kQtKeyUp || qtKey == kQtKeyDown) return KeyBoxKey::Swallow;
  if (SafeVal(St().PData[PD::PgpBackEnd]) == 0) return KeyBoxKey::Pass;
  // With a non-zero back end cell the text cannot be edited, only emptied; keys that print nothing
  // still pass.
  if (qtKey == kQtKeyBackspace) return KeyBoxKey::Empty;
  return printable ? KeyBoxKey::Swallow : KeyBoxKey::Pass;
}

// Both boxes are treated alike, so the number is not used. The caller stores the key first, as
// CmdStarClick does.
void KeyBoxChange(BookWindowModel& m, int /*i*/) {
  if (!m.doc) return;
  m.doc->RefreshBookState();
  m.doc->dirty = true;
}

// Needs a document: m.doc is used without a test, which CmdStarClick makes beforehand.
std::string StarCandidate(BookWindowModel& m, int i, const std::vector<std::string>& list,
                          std::string& preset) {
  const BookDocument& d = *m.doc;
  const std::string& current = d.cboEncrypt[i == 1 ? 1 : 0];
  const std::string search = i == 1 ? d.cboNym : ExtractAddress(LeftOf(d.cboTo[0], ","));
  if (!search.empty())
    for (const auto& entry : list)
      if (ContainsNoCase(entry, search)) {
        // Only the first hit counts. When the box shows it already the search stops, so a second
        // click on the button opens the chooser.
        if (entry != current) return entry;
        break;
      }
  preset = search.empty() ? LeftOf(current, "   ") : search;
  return "";
}

void CmdStarClick(BookWindowModel& m, int i, const std::vector<std::string>& list) {
  if (!m.doc || i < 0 || i > 1) return;
  std::string preset;
  std::string key = StarCandidate(m, i, list, preset);
  if (key.empty()) {
    // ChooseKey is not told which box it serves, so the flag is set before the call.
    St().pgp.ChooseKeyForSign = i == 1;
    key = ChooseKey("Select Keys", preset);
  }
  // A cancelled chooser keeps the key the box had.
  if (key.empty()) return;
  m.doc->cboEncrypt[static_cast<std::size_t>(i)] = key;
  KeyBoxChange(m, i);
}

}  // namespace zvl
