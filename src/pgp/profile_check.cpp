/*
 * Checks the enabled profiles in St().UserProf, tidies some of their cells in place and switches
 * off those with a problem. Each check collects detail lines in a local text; when that is not
 * empty, Report (or CheckUnixProfile itself) empties the Enabled cell and appends a headed group
 * to the caller's warnings. Calling Enabled again on the same row therefore tells whether it
 * passed, which is how CheckSendProfiles decides on the Send box. Warnings are only appended, so
 * groups stand in the order of the calls.
 */
#include "pgp/profile_check.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/address_helpers.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "core/veskor.h"
#include "pgp/settings_defaults.h"

namespace zvl {

namespace {

constexpr char kDetailIndent[] = "     ";
constexpr int kMinInterval = 5;
constexpr int kCatGeneral = 4;

using Row = std::array<std::string, 17>;

bool Enabled(const Row& row) { return SafeVal(row[UserProfCol::Enabled]) == 1; }

// Each detail ends in kCrLf; Report relies on that when it cuts the last line end.
std::string Detail(int text, const std::string& extra = "") {
  return kDetailIndent + Lang(text) + extra + kCrLf;
}

// The target of mail retrieval or news: a folder (column 3 anything but "False") made to
// exist when given, or a mailbox file whose folder must exist.
void CheckTarget(const Row& row, std::string& details) {
  const std::string& target = row[RetrievalCol::Target];  // the same column for news
  if (row[RetrievalCol::FolderMode] != "False") {
    // An empty folder target passes without a warning, unlike an empty mailbox file below.
    if (!target.empty() && !EnsureDirectoryTree(target))
      details += Detail(LangId::DeliveryTargetUnusable, ": " + target);
    return;
  }
  const std::string folder = SplitPath(target, 0);
  bool bad = target.empty();
  bad = folder.empty() || bad;
  // The call stands left of `|| bad`, so it runs even when the target is already known to be bad.
  bad = !EnsureDirectoryTree(folder) || bad;
  if (bad) details += Detail(LangId::DeliveryTargetUnusable, ": " + target);
}

// Switches the profile off and adds its group when details were collected. The log keeps it
// too: a profile switched off does nothing later, and the box is gone by then.
void Report(Row& row, int kindTitle, const std::string& label, const std::string& details,
            std::string& warnings) {
  if (details.empty()) return;
  row[UserProfCol::Enabled].clear();
  const std::string group =
      Lang(LangId::ProfileSwitchedOff) + " " + Lang(kindTitle) + "|" + label + ":" + kCrLf;
  warnings += group + details;
  // Drops the final CR LF for the log. The text is not empty here and ends in one, so the
  // subtraction cannot wrap.
  LogEvent(group + details.substr(0, details.size() - 2), kCatGeneral, false, true);
}

// Drops the sign, then raises to the minimum: -30 becomes 30, and 3 becomes 5.
void NormaliseInterval(std::string& cell) {
  double minutes = std::fabs(SafeVal(cell));
  cell = PlainNumber(minutes);
  if (minutes < kMinInterval) cell = PlainNumber(kMinInterval);
}

// Takes a header name off the front of a value ("From:" / "Reply-To:", case ignored).
void DropHeaderName(std::string& value, const std::string& name) {
  // A match means the value is at least as long as the name, so the second substr cannot throw. A
  // value without the name is left as it is, untrimmed.
  if (Lower(value.substr(0, name.size())) == Lower(name)) value = Trim(value.substr(name.size()));
}

void CheckSendProfile(Row& row, int number, std::string& warnings) {
  // Changes the row itself, before the address checks below read the same cells.
  DropHeaderName(row[SendCol::From], "From:");
  DropHeaderName(row[SendCol::ReplyTo], "Reply-To:");
  std::string details;
  if (row[SendCol::Server].empty()) details += Detail(LangId::SmtpServerMissing);
  if (ExtractAddress(row[SendCol::From]).empty()) details += Detail(LangId::FromAddressMissing);
  // Reply-To and the envelope sender are optional: blank passes, but a filled cell must hold an
  // address.
  if (!Trim(row[SendCol::ReplyTo]).empty() && ExtractAddress(row[SendCol::ReplyTo]).empty())
    details += Detail(LangId::ReplyToHoldsNoAddress);
  if (!Trim(row[SendCol::EnvelopeSender]).empty() &&
      ExtractAddress(row[SendCol::EnvelopeSender]).empty())
    details += Detail(LangId::EnvelopeSenderHoldsNoAddress);
  Report(row, LangId::Send, ProfileLabel(row[SendCol::Name], number), details, warnings);
}

void CheckUnixProfile(Row& row, std::string& warnings) {
  std::string details;
  if (row[UnixCol::Addresses].empty()) details += Detail(LangId::NoDeliveryAddressesGiven);
  if (row[UnixCol::Output].empty()) details += Detail(LangId::DeliveryTargetUnusable);
  // Only the exact text "True" means a folder here, whereas CheckTarget takes anything but "False"
  // as one. In the other mode Output is only tested for being empty.
  if (row[UnixCol::FolderMode] == "True" && !EnsureDirectory(row[UnixCol::Output]))
    details += Detail(LangId::DeliveryTargetUnusable);
  if (row[UnixCol::From].empty()) details += Detail(LangId::FromAddressMissing);
  // The group is built here and not by Report, so it has no profile label and is not written to
  // the log.
  if (details.empty()) return;
  row[UnixCol::Enabled].clear();
  warnings += Lang(LangId::ProfileSwitchedOff) + " UNIX:" + kCrLf + details;
}

// Enables the Send box exactly when a send or UNIX profile can send; unticks it otherwise,
// which stops the sending of the outgoing queue.
void SetSendSwitch(bool usable) {
  // Set before the calls below, so the main window finds the new value when it refreshes.
  St().pgp.SendSwitchEnabled = usable;
  if (!usable) St().mainLog->StopSendingQueue();
  St().mainLog->Refresh();
}

bool NewsgroupsBad(const std::string& groups) {
  // Groups are given one per line, so a comma list such as "a.b,c.d" is refused, and so is a
  // wildcard such as "a.*".
  if (groups.find_first_of("*,") != std::string::npos) return true;
  // Line ends are taken out first, so a list of nothing but blank lines counts as empty.
  std::string joined = ReplaceAll(ReplaceAll(groups, "\r", ""), "\n", "");
  return Trim(joined).empty();
}

// The library's version call; a missing library leaves the buffer empty.
bool EsubLibraryPresent() {
  // A throw counts the same as an empty version, so a library that fails to load leads to a
  // warning and does not end the profile check.
  try {
    return !EsubVersion().empty();
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string ProfileLabel(const std::string& name, int number) {
  return name.empty() ? " " + std::to_string(number) : name;
}

void CheckRetrievalProfiles(std::string& warnings) {
  auto& prof = St().UserProf;
  for (int r = UserProfRow::RetrievalFirst; r <= UserProfRow::RetrievalLast; ++r) {
    Row& row = prof[static_cast<std::size_t>(r)];
    if (!Enabled(row)) continue;
    std::string details;
    CheckTarget(row, details);
    if (row[RetrievalCol::Server].empty() || row[RetrievalCol::UserName].empty())
      details += Detail(LangId::ServerUserNameMissing);
    row[RetrievalCol::Interval] = PlainNumber(std::fabs(SafeVal(row[RetrievalCol::Interval])));
    row[RetrievalCol::SizeLimit] = PlainNumber(std::fabs(SafeVal(row[RetrievalCol::SizeLimit])));
    NormaliseInterval(row[RetrievalCol::Interval]);
    // The sign is already gone, so -50 stays as a limit of 50 and only 0 gets in here. It turns
    // the limit off without a warning and leaves the profile enabled.
    if (SafeVal(row[RetrievalCol::SizeLimit]) <= 0) {
      row[RetrievalCol::SizeLimit].clear();
      row[RetrievalCol::SizeLimitOn] = "0";
    }
    Report(row, LangId::MailRetrieval, ProfileLabel(row[RetrievalCol::Name], r + 1), details,
           warnings);
  }
}

void CheckSendProfiles(std::string& warnings) {
  auto& prof = St().UserProf;
  bool anyEnabled = false;
  for (int r = UserProfRow::SendFirst; r <= UserProfRow::SendLast; ++r) {
    Row& row = prof[static_cast<std::size_t>(r)];
    if (!Enabled(row)) continue;
    // Row 15 is send profile 1 and row 29 is profile 15.
    CheckSendProfile(row, r - 14, warnings);
    // Read again because CheckSendProfile may just have emptied the cell.
    if (Enabled(row)) anyEnabled = true;
  }
  Row& unix = prof[UserProfRow::UnixSend];
  if (Enabled(unix)) {
    CheckUnixProfile(unix, warnings);
    if (Enabled(unix)) anyEnabled = true;
  }
  // Runs even when no profile was enabled to begin with; sending of the queue is then stopped.
  SetSendSwitch(anyEnabled);
}

void CheckNewsProfiles(std::string& warnings) {
  auto& prof = St().UserProf;
  bool libraryChecked = false;
  // Kept apart from `details`, because a missing library only warns and switches no profile off.
  std::string libraryWarning;
  for (int r = UserProfRow::NewsFirst; r <= UserProfRow::NewsLast; ++r) {
    Row& row = prof[static_cast<std::size_t>(r)];
    if (!Enabled(row)) continue;
    std::string details;
    CheckTarget(row, details);
    if (row[NewsCol::Server].empty()) details += Detail(LangId::ServerUserNameMissing);
    NormaliseInterval(row[NewsCol::Interval]);
    if (NewsgroupsBad(row[NewsCol::Newsgroups]))
      details += Detail(LangId::GiveNewsgroupsOnePerLine);
    // The library is asked for at most once per call, at the first enabled profile whose two
    // filter cells, joined and lower-cased, contain "esub:".
    if (!libraryChecked &&
        Lower(row[NewsCol::FilterFirst] + row[NewsCol::FilterFirst + 1]).find("esub:") !=
            std::string::npos) {
      libraryChecked = true;
      if (!EsubLibraryPresent()) libraryWarning = Lang(LangId::EsubLibraryNotLoaded) + kCrLf;
    }
    // Row 31 is news profile 1 and row 45 is profile 15.
    Report(row, LangId::News, ProfileLabel(row[NewsCol::Name], r - 30), details, warnings);
  }
  warnings += libraryWarning;
}

}  // namespace zvl
