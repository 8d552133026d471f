/*
 * Merges the remailer lines and broken-chain groups of a statistics page into the stored tables.
 * CapabilityStep and GroupStep gather from the page into a working list and a text, and AfterPage
 * must come last, since it alone writes them to the shared state. What has to outlast one page,
 * such as the names seen, the "to all" answers and the key offers, is kept in the CapabilityRun
 * that the caller passes in. Changes to known remailers go through Store, which may ask the user
 * first.
 */
#include "stats/capability_update.h"

#include "core/language.h"
#include "core/main_window_log.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "pgp/remailer_directory.h"
#include "stats/stats_table.h"

namespace zvl {

namespace {

constexpr double kRemovalDays = 21;

// The blanks let a search for " pgp " match whole words only, also at either end: "pgp mix"
// becomes " pgp mix ".
std::string Framed(const std::string& caps) { return " " + Trim(caps) + " "; }

}  // namespace

std::string CapabilityLine(const std::string& name, const std::string& address,
                           const std::string& caps) {
  return "$remailer{\"" + name + "\"} = <" + address + "> \"" + Trim(caps) + "\";";
}

CapabilityPage::CapabilityPage(CapabilityRun& run, bool authenticated)
    : list(St().RString), run_(run), authenticated_(authenticated) {}

// With the setting at 1, a Cypherpunk page is always taken; another kind only until some page of
// the run has supplied capabilities.
bool CapabilityPage::TakesCapabilities(int kind) const {
  return SafeVal(St().Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities]) == 1 &&
         (kind == statkind::Cypherpunk || !run_.capsTaken);
}

bool CapabilityPage::NoticesAllowed() const {
  // The first condition mutes the notices for as long as `run_` is used, the second until the
  // setting is changed.
  return !run_.okToAll && St().PData[PD::PopUpCapabilityUpdate] != "False";
}

bool CapabilityPage::Notice(const std::string& message) {
  int check = 0;
  bool answered = false;
  int answer = TimedMsgBox(message, 0, Lang(LangId::PopUpCapabilityUpdate), 0, 1, 30, "&OK",
                           "OK To &All", "", Lang(LangId::DoNotShowPopUpsAgain), check, answered);
  if (answer == 2) run_.okToAll = true;
  if (check == 1) {
    St().PData[PD::PopUpCapabilityUpdate] = "False";
    St().mainLog->PopUpSwitchedOff(5);
    St().mainLog->Refresh();
  }
  // Only a plain OK given by the user confirms. "OK To All" and a box closed by its count-down
  // both return false, which Store relies on for address changes.
  return answer == 1 && answered;
}

void CapabilityPage::CapabilityStep(const std::string& line) {
  std::string name, address, caps;
  ParseRemailerListLine(line, name, address, caps);
  if (name.empty() || address.find('@') == std::string::npos) return;
  std::size_t i = 0;
  for (; i < list.size() && !list[i].empty(); ++i) {
    std::string oldName, oldAddress, oldCaps;
    ParseRemailerListLine(list[i], oldName, oldAddress, oldCaps);
    if (oldName == name) break;
  }
  // When other names fill the whole table the line is not stored, but its name still counts as
  // seen.
  if (i < list.size()) Store(i, name, address, caps);
  run_.seenNames += name + kCrLf;
  capsSeen = true;
}

void CapabilityPage::Store(std::size_t i, const std::string& name, const std::string& address,
                           const std::string& caps) {
  const std::string entry = CapabilityLine(name, address, caps);
  if (list[i].empty()) {
    if (NoticesAllowed())
      Notice(Lang(LangId::RemailerCapabilityLine) + " " + Lang(LangId::Added) + ":\r\r" + entry);
    list[i] = entry;
    // Keys are offered only for a newly added remailer, not for one whose line is replaced.
    if (Framed(caps).find(" pgp ") != std::string::npos) run_.cpunkKeyOffer = true;
    if (Framed(caps).find(" mix ") != std::string::npos) run_.mixKeyOffer = true;
    return;
  }
  std::string oldName, oldAddress, oldCaps;
  ParseRemailerListLine(list[i], oldName, oldAddress, oldCaps);
  // Compared without the blanks at either end, which depend only on how a line
  // was written.
  bool capsChanged = Trim(oldCaps) != Trim(caps);
  bool addressChanged = oldAddress != address;
  if (!capsChanged && !addressChanged) return;
  const std::string message = Lang(LangId::RemailerCapabilityLine) + ":\r\r" + list[i] + "\r" +
                              Lang(LangId::Replaced) + ":\r" + entry;
  // A muted notice confirms nothing, so on a page that is not authenticated a new address is then
  // refused, while new capabilities are still stored with the old address.
  bool confirmed = NoticesAllowed() && Notice(message);
  if (addressChanged && !authenticated_ && !confirmed) {
    // A page nobody vouches for must not quietly redirect mail sent to a known
    // remailer.
    if (capsChanged) list[i] = CapabilityLine(name, oldAddress, caps);
    return;
  }
  list[i] = entry;
}

bool CapabilityPage::GroupStep(const std::string& header, PageLines& page, std::string& next) {
  groupText_ += header + kCrLf;
  // This "(" only gets the loop started. On a page already at its end it comes back in `next`
  // along with false, and is no line of the page. Otherwise `next` gets the last line read,
  // normally the first one outside the group.
  std::string last = "(";
  bool read = false;
  while (last.compare(0, 1, "(") == 0 && !page.AtEnd()) {
    last = Trim(page.Next());
    read = true;
    if (last.compare(0, 1, "(") == 0) groupText_ += last + kCrLf;
  }
  groupText_ += kCrLf;
  next = last;
  return read;
}

void CapabilityPage::AfterPage() {
  auto& st = St();
  double purged = st.KeepDate[17];
  // The dates count in days: a last pass 21 days ago starts none, one 21.5 days ago does. Without
  // a capability line on this page no pass runs, and the old date is kept.
  if (capsSeen && SafeNow() - st.KeepDate[17] > kRemovalDays) {
    RemovalPass();
    purged = SafeNow();
  }
  // The page was read to its end: its working copies become the tables.
  st.RString = list;
  st.KeepDate[17] = purged;
  if (!groupText_.empty() && !run_.groupsTaken) {
    st.PData[PD::BrokenChains] = groupText_;
    run_.groupsTaken = true;
  }
  if (capsSeen) run_.capsTaken = true;
}

void CapabilityPage::RemovalPass() {
  std::size_t i = 0;
  while (i < list.size() && !list[i].empty()) {
    std::string name, address, caps;
    ParseRemailerListLine(list[i], name, address, caps);
    // Once "No To All" is chosen, the remaining rows are passed over without asking.
    if (name.empty() || run_.noToAll ||
        run_.seenNames.find(kCrLf + name + kCrLf) != std::string::npos) {
      ++i;
      continue;
    }
    int noCheck = 0;
    bool answered = false;
    int answer = TimedMsgBox(Lang(LangId::RemailerNoLongerListedStatistics) + "\r\r" + list[i], 0,
                             Lang(LangId::PopUpCapabilityUpdate), 0, 2, 30, "&Yes", "&No",
                             "No To &All", "", noCheck, answered);
    if (answer == 3) run_.noToAll = true;
    if (answer != 1) {
      ++i;
      continue;
    }
    // The rows below move up to close the gap, because an empty row ends the table. `i` stays
    // where it is, as it now holds the next row to check.
    for (std::size_t j = i; j + 1 < list.size(); ++j) list[j] = list[j + 1];
    list.back().clear();
  }
}

}  // namespace zvl
