/*
 * Keeps a book's hop list and its parallel directive texts in step while hops are added, renamed,
 * removed or given a latency. Hop i is line i of lstRemailers and entry i of RemDirect, and one
 * blank line after the last hop stands for the place to append. The changes to single hops mostly
 * end in ChainListClick, which commits the open directive editor and reloads the latency and
 * remailer boxes from the selected line. The editor is bound to a hop by the number in
 * lstRemailersTag, so code that shifts hops must adjust or clear that number before the next
 * commit. For chain type 1, hops before the last are shown by name only, so a change at the end
 * also rebuilds its neighbour.
 */
#include "bookwin/chain_editor.h"

#include <cmath>

#include "bookwin/book_window.h"
#include "chain/chain_resolve.h"
#include "chain/hop_editor.h"
#include "chain/hop_text.h"
#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_text.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kCpunkDefault[] = "Anon-To: $final\r\nAnon-To: $next\r\n";
// Written in lower case because it is searched for in a lowered line. Its 16 characters are the
// offset ChainListClick adds to reach the value, so both must change together.
constexpr char kLatentSummary[] = "   ;latent-time:";

// The limit is checked by RemailerChosen and CmdRemailerClick; AddHop itself does not check it.
int MaxHops(int chainType) { return chainType == 1 ? 20 : 50; }

// Only a space ends the word: "  alpha   ;x" gives "alpha", and a text without one is returned
// whole.
std::string FirstWordOf(const std::string& text) {
  std::string t = TrimLeft(text);
  return t.substr(0, t.find(' '));
}

// The hop name of a remailer text: its first word, "AUTO" when it has none.
std::string HopName(const std::string& text) {
  std::string name = FirstWordOf(text);
  return name.empty() ? "AUTO" : name;
}

int EndLine(const BookDocument& d) { return d.HopCount(); }

// False for the end line as well as for no selection (-1), which is how callers tell appending
// from editing.
bool HopSelected(const BookDocument& d) {
  return d.lstRemailersIndex >= 0 && d.lstRemailersIndex < EndLine(d);
}

std::string& Directives(BookDocument& d, int line) {
  return d.RemDirect[static_cast<std::size_t>(line)];
}
std::string& RemailerLine(BookDocument& d, int line) {
  return d.lstRemailers[static_cast<std::size_t>(line)];
}

// The line of `hop` rebuilt from its stored directives.
void Rebuild(BookDocument& d, int hop, bool nameOnly) {
  RemailerLine(d, hop) = FormatHopLine(RemailerLine(d, hop), Directives(d, hop), nameOnly);
}

// Writes the open editor into the hop it is bound to.
void CommitOpenEditor(BookDocument& d) {
  if (!d.fraRemEditVisible || d.lstRemailersTag.empty()) return;
  // The bound hop may differ from the selected one: when another line is clicked, the selection
  // has already moved and the text still belongs to the old hop.
  double at = SafeVal(d.lstRemailersTag);
  if (at >= 0 && at < kBookCells) CommitHopEdit(d, Directives(d, static_cast<int>(at)));
}

void ShowEditor(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  d.fraRemEditVisible = true;
  UpdateHopEditor(d, HopSelected(d) ? Directives(d, d.lstRemailersIndex) : std::string(),
                  d.chainType);
}

void EditorOK(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  if (!d.fraRemEditVisible) return;
  CommitOpenEditor(d);
  // Hidden before ChainListClick, which would otherwise commit the editor a second time and fill
  // it again.
  d.fraRemEditVisible = false;
  ChainListClick(m);
}

void EditorCancel(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  if (!HopSelected(d)) return EditorOK(m);
  // Dropping the binding throws the typed directives away; the line is then rebuilt from the
  // stored ones. With no hop selected, Cancel acts as OK.
  d.lstRemailersTag.clear();
  Rebuild(d, d.lstRemailersIndex, false);
  d.fraRemEditVisible = false;
  ChainListClick(m);
}

void SetAsDefault(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  d.focus = HopEditorControls::Focus::HopHeaders;
  int answer = MsgBox(
      Lang(LangId::AskMakeDefaultDirectives) + "\r\n\r\n" + Lang(LangId::HopsKeepTheirDirectives),
      mb::YesNo | mb::DefaultButton2 | mb::Exclamation, Lang(LangId::SetDefault), mb::No);
  if (answer != mb::Yes) return;
  if (d.txtHeaders2.find_first_not_of(" \r\n") == std::string::npos) d.txtHeaders2.clear();
  // Cell 7 holds the default of chain type 0 and cell 8 that of type 1. An empty cell 7 is filled
  // with kCpunkDefault again at the next InsertHop.
  d.BKData[static_cast<std::size_t>(7 + d.chainType)] = d.txtHeaders2;
}

void InsertHop(BookWindowModel& m, const std::string& name, int position) {
  BookDocument& d = *m.doc;
  // Must come before the directives move, while the editor's number still names the right entry.
  CommitOpenEditor(d);
  if (d.chainType == 0 && d.BKData[7].empty()) d.BKData[7] = kCpunkDefault;
  std::string directives = d.BKData[static_cast<std::size_t>(7 + d.chainType)];
  if (name != "AUTO") {
    std::string latency = Trim(d.cboLatent);
    if (!latency.empty()) SetHeaderLine(directives, "Latent-Time: " + latency);
  }
  const bool nameOnly = d.chainType == 1 && position < EndLine(d);
  d.lstRemailers.insert(d.lstRemailers.begin() + position,
                        FormatHopLine(name, directives, nameOnly));
  // Runs from the end downwards so that no entry is overwritten before it is copied: for position
  // 1, entry 2 goes to 3 before entry 1 goes to 2.
  for (int i = kBookCells - 1; i > position; --i) Directives(d, i) = Directives(d, i - 1);
  Directives(d, position) = directives;
  // An editor bound to the line at the insert position follows it down: number 2 becomes 3, and
  // the commit in ChainListClick reaches the moved hop.
  if (d.fraRemEditVisible && !d.lstRemailersTag.empty())
    d.lstRemailersTag = SignPosition(SafeVal(d.lstRemailersTag) + 1);
  if (d.chainType == 1 && position == EndLine(d) - 1 && position > 0)
    Rebuild(d, position - 1, true);
  // An AUTO hop stays selected, so choosing a remailer next replaces it; after a named hop the
  // selection moves on to the following line.
  d.lstRemailersIndex = name == "AUTO" ? position : position + 1;
  ChainListClick(m);
}

}  // namespace

// In a type 1 chain only the last hop takes a latency. An emptied chain passes too, since its
// index -1 equals 0 - 1.
bool LatencyEnabled(const BookWindowModel& m) {
  const BookDocument& d = *m.doc;
  return !(d.chainType == 1 && d.lstRemailersIndex != EndLine(d) - 1);
}

void AddHop(BookWindowModel& m, const std::string& remailer, int position, int mode) {
  BookDocument& d = *m.doc;
  d.dirty = true;
  const std::string name = HopName(remailer);
  if (position < 0 || position > EndLine(d)) return;
  if (mode == 0) return InsertHop(m, name, position);
  if (position >= EndLine(d)) return;
  RemailerLine(d, position) = FormatHopLine(name, Directives(d, position), false);
  d.lstRemailersIndex = position + 1;
  ChainListClick(m);
}

void ChainListClick(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  d.dirty = true;
  const int i = d.lstRemailersIndex;
  if (i < 0 || i > EndLine(d)) return;
  // Committed before the line is read, so that the boxes show the hop as it is after the edit.
  CommitOpenEditor(d);
  const std::string& line = RemailerLine(d, i);
  std::string latency;
  std::size_t at = Lower(line).find(kLatentSummary);
  // The value is cut from the line in its own case: "alpha   ;Latent-Time:+1:00" gives "+1:00".
  if (at != std::string::npos) latency = FirstWordOf(line.substr(at + 16));
  // Without the guard, filling the latency box would run LatencyChange and write the value back
  // into the hop just selected.
  m.IgnoreEditEvents = true;
  SetLatency(m, latency);
  m.IgnoreEditEvents = false;
  m.lists.cboRemailerText = FirstWordOf(line);
  if (d.fraRemEditVisible) UpdateHopEditor(d, Directives(d, i), d.chainType);
}

void ChainListDblClick(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  if (d.fraRemEditVisible) return EditorOK(m);
  if (!d.mnuOption[0]) return;
  ShowEditor(m);
}

bool RemailerKeyAllowed(const BookWindowModel& m) { return m.doc->chainType == 0; }

void RemailerChosen(BookWindowModel& m, const std::string& text) {
  BookDocument& d = *m.doc;
  const int position = HopSelected(d) ? d.lstRemailersIndex : EndLine(d);
  const int mode = position == EndLine(d) ? 0 : 1;
  if (mode == 0 && d.HopCount() >= MaxHops(d.chainType)) return;
  m.lists.cboRemailerText = text;
  AddHop(m, text, position, mode);
}

bool RemailerKeyUp(BookWindowModel& m, const std::string& text) {
  BookDocument& d = *m.doc;
  if (!HopSelected(d)) {
    const int before = d.lstRemailersIndex < 0 ? 0 : d.lstRemailersIndex;
    RemailerChosen(m, text);
    // RemailerChosen moves the selection below the new hop. Going back to the earlier index
    // selects the hop itself, so the next key renames it instead of adding another: with 2 hops, 2
    // is the end line before and the new hop after.
    d.lstRemailersIndex = before;
    ChainListClick(m);
    // ChainListClick put the hop's name into the box; the text as typed is restored so that typing
    // can go on.
    m.lists.cboRemailerText = text;
    return true;
  }
  const int i = d.lstRemailersIndex;
  RemailerLine(d, i) = FormatHopLine(HopName(text), Directives(d, i), false);
  m.lists.cboRemailerText = text;
  if (d.fraRemEditVisible) ShowHopDetails(d, i, d.chainType);
  return false;
}

void CmdRemailerClick(BookWindowModel& m, int index) {
  BookDocument& d = *m.doc;
  if (index == 0) {
    const int position = HopSelected(d) ? d.lstRemailersIndex : EndLine(d);
    if (d.HopCount() >= MaxHops(d.chainType)) return;
    return AddHop(m, "AUTO", position, 0);
  }
  if (index == 1) {
    if (!HopSelected(d)) return;
    const int i = d.lstRemailersIndex;
    d.lstRemailers.erase(d.lstRemailers.begin() + i);
    for (int k = i; k < kBookCells - 1; ++k) Directives(d, k) = Directives(d, k + 1);
    Directives(d, kBookCells - 1).clear();
    // The next hop has moved up to line i, so the editor's text must not be committed there by
    // ChainListClick.
    d.lstRemailersTag.clear();
    if (d.chainType == 1 && i == EndLine(d) && i > 0) Rebuild(d, i - 1, false);
    d.lstRemailersIndex = i;
    return ChainListClick(m);
  }
  if (index != 2) return;
  d.lstRemailers = {""};
  // With nothing selected, the SetLatency below cannot write into a hop.
  d.lstRemailersIndex = -1;
  SetLatency(m, "");
  m.lists.cboRemailerText.clear();
  for (auto& r : d.RemDirect) r.clear();
  if (d.fraRemEditVisible) UpdateHopEditor(d, "", d.chainType);
}

void SetLatency(BookWindowModel& m, const std::string& text) {
  if (m.doc->cboLatent == text) return;
  m.doc->cboLatent = text;
  LatencyChange(m);
}

void LatencyChange(BookWindowModel& m) {
  if (m.IgnoreEditEvents) return;
  BookDocument& d = *m.doc;
  d.dirty = true;
  if (!HopSelected(d)) return;
  const int i = d.lstRemailersIndex;
  // While the editor is open its text is the current one; the change stays there until the editor
  // is committed.
  std::string directives = d.fraRemEditVisible ? d.txtHeaders2 : Directives(d, i);
  SetHeaderLine(directives, "Latent-Time: " + d.cboLatent);
  if (d.fraRemEditVisible) {
    d.txtHeaders2 = directives;
    return;
  }
  Directives(d, i) = directives;
  RemailerLine(d, i) =
      FormatHopLine(RemailerLine(d, i), directives, d.chainType == 1 && i != EndLine(d) - 1);
}

void CmdRemEditClick(BookWindowModel& m, int index) {
  switch (index) {
    case 0: return EditorOK(m);
    case 1: return EditorCancel(m);
    case 2: return SetAsDefault(m);
    default: return;
  }
}

bool EditDirectivesEnabled(const BookWindowModel& m) { return m.doc->mnuOption[0]; }
bool EditDirectivesChecked(const BookWindowModel& m) { return m.doc->fraRemEditVisible; }

void MnuRemEditClick(BookWindowModel& m, int index) {
  BookDocument& d = *m.doc;
  if (index == 0) return CmdRemailerClick(m, 0);
  if (index == 1) return CmdRemailerClick(m, 1);
  if (index != 3) return;
  if (d.mnuOption[0] && !d.fraRemEditVisible) return ShowEditor(m);
  // Also reached when Show Advanced is off, where it does nothing unless the editor is open.
  EditorOK(m);
}

void MnuRTypeClick(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  d.chainType = 1 - d.chainType;
  d.BKData[1] = SignPosition(d.chainType);
  if (m.host) m.host->SetBusy(true);
  // Runs after the type is switched, so that an open editor is emptied for the new type.
  CmdRemailerClick(m, 2);
  d.ApplyChainType();
  d.BKData[0] = "1";
  d.RefreshBookState();
  m.Refresh("Remailers");
  d.dirty = true;
  if (m.host) m.host->SetBusy(false);
}

void LblChainsClick(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  d.BKData[0] = SignPosition(SafeVal(d.BKData[0]) + 1);
  d.RefreshBookState();
}

void MnuRemixCompClick(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  d.mnuRemixComp = !d.mnuRemixComp;
  d.BKData[14] = d.mnuRemixComp ? "True" : "False";
  d.dirty = true;
}

void MnuExpireClick(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  std::string answer = d.BKData[9];
  if (!UserUi().InputBox(
          Lang(LangId::ExpirationHoursPrompt) + "\r\n\r\n" + Lang(LangId::NumberStoredWithBook),
          Lang(LangId::ExpirationNotApplied), answer))
    answer.clear();
  // The sign is dropped, so "-24" stores 24, and zero turns the expiration mark off. Cancel has
  // cleared the answer, so the old number is not taken over.
  const double hours = std::fabs(SafeVal(answer));
  d.BKData[9] = Trim(SignPosition(hours));
  d.mnuExpire = hours != 0;
  d.mnuExpireCaption = Lang(LangId::Expiration) + (d.mnuExpire ? "  [" + d.BKData[9] + "]" : "");
  d.dirty = true;
}

// Works on an empty local hop list and passes only the chain type, so the book's own chain is left
// alone.
void MnuShowAutoClick(BookWindowModel& m) {
  std::vector<std::string> hops;
  ChainResolveRequest request;
  request.chainType = m.doc->chainType;
  ResolveChain(hops, {}, request);
}

}  // namespace zvl
