/*
 * Builds the Export Subject submenu and carries out its choice, which adds the shown block's
 * subject and groups to a news profile in the shared UserProf settings; two key ring commands
 * stand beside it. Menu item k and settings row NewsFirst + k are the same profile, so items must
 * keep the order of the rows. Header values are read through FinalHeaderValue, and both profile
 * lists are CR LF texts that AddLine extends.
 */
#include "nym/nym_tools.h"

#include <vector>

#include "core/dos_runner.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/user_prof_cells.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "nym/nym_editor.h"
#include "pgp/key_choice.h"
#include "pgp/pgp_encrypt.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr int kMaxGroupLines = 21;

// Compares whole lines and minds the case: "alt.test" is not found in a list that holds only
// "alt.test.more". A last line without CR LF is compared too.
bool HasLine(const std::string& list, const std::string& line) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find(kCrLf, pos);
    if (end == std::string::npos) end = list.size();
    if (list.compare(pos, end - pos, line) == 0 && end - pos == line.size()) return true;
    pos = end + 2;
  }
  return false;
}

// Appends `line` to a CR LF list unless a line of the list already reads so (a mere
// substring of a longer line does not count).
void AddLine(std::string& list, const std::string& line) {
  // A list that does not end in CR LF gets one first, or the new entry would run on from its last
  // line. Start 0 for a one-character list keeps size() - 2 from wrapping around.
  if (!list.empty() && list.compare(list.size() < 2 ? 0 : list.size() - 2, 2, kCrLf) != 0)
    list += kCrLf;
  if (!HasLine(list, line)) list += line + kCrLf;
}

// The groups to add: the Newsgroups line, or the final destination of a Post-To block.
std::vector<std::string> Groups(const NymEditor& e) {
  std::string text;
  // A Newsgroups line with text wins; the Post-To destination counts only when that line is
  // missing or blank.
  if ((!FinalHeaderValue(e.txtXHeaders, "newsgroups:", text) || text.empty()) &&
      Lower(e.cboToHead).find("post-to:") != std::string::npos)
    text = Trim(e.cboTo);
  std::vector<std::string> lines, groups;
  text = ReplaceAll(text, ",", kCrLf);
  const long last = SplitLines(text, lines, kMaxGroupLines - 1, false);
  for (long i = 0; i <= last; ++i) {
    std::string g = Trim(lines[static_cast<std::size_t>(i)]);
    if (!g.empty()) groups.push_back(g);
  }
  return groups;
}

}  // namespace

// `lowerName` must be lower case, since only the headers are lowered for the search. The value is
// cut from the original text and so keeps its case; `value` is untouched when the result is false.
bool FinalHeaderValue(const std::string& headers, const std::string& lowerName,
                      std::string& value) {
  const auto at = Lower(headers).find(lowerName);
  if (at == std::string::npos) return false;
  const auto from = at + lowerName.size();
  const auto end = headers.find_first_of("\r\n", from);
  value = Trim(headers.substr(from, end == std::string::npos ? std::string::npos : end - from));
  return true;
}

ExportMenu BuildExportMenu() {
  const auto& prof = St().UserProf;
  bool any = false;
  for (int row = UserProfRow::NewsFirst; row <= UserProfRow::NewsLast; ++row)
    any = any || !prof[row][NewsCol::Server].empty();
  ExportMenu menu;
  if (!any) {
    menu[0] = {"None", false, true, false};
    return menu;
  }
  for (int k = 0; k < kExportMenuItems; ++k) {
    const auto& p = prof[UserProfRow::NewsFirst + k];
    auto& item = menu[k];
    item.caption = p[NewsCol::Name].empty()
                       ? "NNTP " + std::to_string(UserProfRow::NewsFirst + k + 1)
                       : p[NewsCol::Name];
    item.checked = SafeVal(p[NewsCol::Enabled]) == 1;
    // A profile without a server is hidden but keeps its place, so later items still match their
    // rows.
    item.visible = !p[NewsCol::Server].empty();
    item.enabled = true;
  }
  return menu;
}

bool CanExportSubject(const NymEditor& e) {
  std::string subject;
  return e.tabNym == NymTab::ReplyBlocks && FinalHeaderValue(e.txtXHeaders, "subject:", subject) &&
         !subject.empty();
}

void ExportSubject(const NymEditor& e, int item) {
  std::string subject;
  if (item < 0 || item >= kExportMenuItems ||
      !FinalHeaderValue(e.txtXHeaders, "subject:", subject) || subject.empty()) {
    MsgBox(Lang(LangId::NoSubjectToExport), mb::OKOnly | mb::Information, "");
    return;
  }
  // The key of an encrypted subject is the last remailer hop's; the nym server alone has none.
  std::string key;
  const auto& hops = e.lstRemailers;
  // With three entries in the list the directives at index 1 are read. With fewer, or without that
  // directive, the key stays empty and the plain subject is exported.
  if (hops.size() > 2) FinalHeaderValue(e.HopDirectives[hops.size() - 2], "encrypt-subject:", key);
  const std::string entry = key.empty() ? subject : "Esub: " + subject + " % " + key;
  const std::string shown = key.empty() ? subject : "Esub: " + subject + " % ***Passphrase***";
  auto& profile = St().UserProf[UserProfRow::NewsFirst + item];
  AddLine(profile[NewsCol::SaveList], entry);
  std::string groupText;
  for (const auto& g : Groups(e)) {
    AddLine(profile[NewsCol::Newsgroups], g);
    groupText += g + "\r";
  }
  if (!St().SettingsCheckRunning) RunCheckSettings("News", false, false);
  MsgBox(Lang(LangId::ReplyBlockSubjectAdded) + "\r\r" + profile[NewsCol::Name] + ":\r\r    " +
             shown + "\r\r" + groupText,
         mb::OKOnly | mb::Information, "");
}

void ViewPgpKeyring() { ChooseKey(Lang(LangId::PgpKeyRing), ""); }

void CreatePgpKey() {
  if (!UsesPgpProgram()) {
    MsgBox(Lang(LangId::MakeKeysWithGnuPG), mb::OKOnly | mb::Information, "");
    return;
  }
  RunDosCommand("pgp -kg", dos::Visible, "NUL", "", "", dos::Start);
}

}  // namespace zvl
