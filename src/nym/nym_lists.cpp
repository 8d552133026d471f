/*
 * Fills the choice lists behind the nym window's boxes. The constructor sets the fixed lists, and
 * Reload rebuilds the others from the shared state, either one kind or all of them. A rebuilt list
 * is replaced as a whole, except that the latencies stay as they are when the directive choices
 * name none. Reload also writes to the editor it is given: the remailer kind sets cboRemailer and
 * the key kind sets cboUserID.
 */
#include "nym/nym_lists.h"

#include <algorithm>
#include <filesystem>

#include "chain/hop_editor.h"
#include "core/cnf_cells.h"
#include "core/state.h"
#include "core/util_text.h"
#include "nym/nym_editor.h"
#include "pgp/key_combo.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

// Both ends are included, so 1 to 3 by 1 with "r" gives "1r", "2r", "3r". The step must be
// positive or the loop would not end.
std::vector<std::string> Numbers(int from, int to, int step, const std::string& suffix = "") {
  std::vector<std::string> out;
  for (int n = from; n <= to; n += step) out.push_back(std::to_string(n) + suffix);
  return out;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Only the text is lowered, so the prefix must already be in lower case. A text shorter than the
// prefix does not match.
bool StartsNoCase(const std::string& text, const std::string& lowerPrefix) {
  return Lower(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

// Every folder directly inside the mail folder, by full path; a missing folder gives none.
std::vector<std::string> MailFolders() {
  std::vector<std::string> out;
  const std::string root = St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder];
  std::error_code ec;
  // The error code makes a missing path answer false here instead of throwing.
  if (root.empty() || !std::filesystem::is_directory(root, ec)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec))
    if (entry.is_directory(ec)) out.push_back(entry.path().string());
  // The directory iterator promises no order, hence the sort, which ignores case.
  std::sort(out.begin(), out.end(),
            [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return out;
}

}  // namespace

const std::vector<std::string>& NymLists::DefaultLatencies() {
  // Built once and shared; each NymLists copies it into latent, so a reload can change that copy
  // without touching the defaults.
  static const std::vector<std::string> list = {
      "+0:00",   "+0:15r",  "+0:30r",  "+1:00r",  "+1:30r",  "+2:00r",  "+2:30r",
      "+3:00r",  "+4:00r",  "+5:00r",  "+6:00r",  "+7:00r",  "+8:00r",  "+9:00r",
      "+10:00r", "+15:00r", "+20:00r", "+23:59r", "+30:00r", "+40:00r", "+50:00r",
      "+60:00r", "+70:00r", "+80:00r", "+90:00r"};
  return list;
}

NymLists::NymLists() : latent(DefaultLatencies()) {
  inflate = {"5r",  "7r",  "10r", "15r", "20r",  "25r",  "30r",  "40r",  "50r",
             "60r", "70r", "80r", "90r", "100r", "150r", "200r", "250r", "300r"};
  randHop = Numbers(1, 10, 1, "r");
  // The values with "r" come first, "1r" to "10r", followed by plain 1 to 10.
  Append(randHop, Numbers(1, 10, 1));
  toHead = {"Anon-To:", "Anon-Post-To:", "Post-To:", "Remail-To:", "Null:"};
  // The step widens with the value: 15 to 30 by 5, 40 to 100 by 10, then 150 to 1000 by 50.
  maxSize = {"15", "20", "25", "30"};
  Append(maxSize, Numbers(40, 100, 10));
  Append(maxSize, Numbers(150, 1000, 50));
  maxCount = Numbers(10, 200, 10);
  Append(maxCount, Numbers(250, 500, 50));
}

void NymLists::Reload(const std::string& kind, NymEditor& editor) {
  const bool all = kind.empty();
  if (all || kind == "HeaderChoice") {
    ReloadHeaderChoice();
    folders = MailFolders();
  }
  if (all || kind == "Addresses") {
    const auto& st = St();
    // The clamp keeps the copied range inside the address array even if the stored count is
    // negative or too large.
    const int count = std::clamp(st.AddrCount, 0, static_cast<int>(st.Addr.size()));
    to.assign(st.Addr.begin(), st.Addr.begin() + count);
  }
  if (all || kind == "Nyms") ReloadNyms();
  if (all || kind == "Remailers") editor.cboRemailer = FillRemailerCombo(0);
  if (all || kind == "Keys") ReloadKeys(editor, kind == "Keys");
  if (all || kind == "Profiles") exportMenu = BuildExportMenu();
}

void NymLists::ReloadHeaderChoice() {
  std::string choices = St().Cnf[CnfSec::Books][CnfBooks::DirectiveChoices];
  std::vector<std::string> lines;
  const long last = SplitLines(choices, lines, 1000, false);
  // SplitLines gives the index of the last line, so one more is the number of lines to keep.
  headers2.assign(lines.begin(), lines.begin() + (last + 1));
  // Without a latency among the choices the present list stays, be it the defaults or one from an
  // earlier reload.
  if (Lower(choices).find("latent-time:") == std::string::npos) return;
  latent.clear();
  for (const auto& line : headers2) {
    if (!StartsNoCase(line, "latent-time:")) continue;
    // The cut is at the first colon, so "Latent-Time: +2:00r" yields "+2:00r" with its own colon
    // intact.
    std::string value = Trim(line.substr(line.find(':') + 1));
    if (!value.empty()) latent.push_back(value);
  }
}

void NymLists::ReloadNyms() {
  const auto& st = St();
  nyms.clear();
  // The first row with an empty address ends the registered accounts.
  for (std::size_t r = 0; r < 201 && !st.Nyms[r][0].empty(); ++r) nyms.push_back(st.Nyms[r][0]);
  for (std::size_t i = 0; i < st.RString.size() && !st.RString[i].empty(); ++i) {
    std::string name, address, caps;
    ParseRemailerListLine(st.RString[i], name, address, caps);
    // The blanks around the word make it match only as a whole capability, not as part of a longer
    // one.
    if (address.empty() || caps.find(" newnym ") == std::string::npos) continue;
    const auto at = address.find('@');
    nyms.push_back(std::string(kSampleNymName) + "@" +
                   (at == std::string::npos ? "" : address.substr(at + 1)));
  }
}

void NymLists::ReloadKeys(NymEditor& editor, bool reread) {
  ListCombo combo;
  // A local combo stands in for the window's box: it takes the current text, is filled, and then
  // gives back both the list and the resulting text.
  combo.SetText(editor.cboUserID);
  FillKeyCombo(combo, true, reread);
  userIds.clear();
  for (int i = 0; i < combo.ListCount(); ++i) userIds.push_back(combo.List(i));
  editor.cboUserID = combo.Text();
}

}  // namespace zvl
