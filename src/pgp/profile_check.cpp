#include "pgp/profile_check.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/address_helpers.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/state.h"
#include "core/util.h"
#include "core/veskor.h"
#include "pgp/settings_defaults.h"

namespace zvl {

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kDetailIndent[] = "     ";
constexpr int kMinInterval = 5;

using Row = std::array<std::string, 17>;

bool Enabled(const Row& row) { return SafeVal(row[0]) == 1; }

std::string Detail(int text, const std::string& extra = "") {
  return kDetailIndent + Lang(text) + extra + kCrLf;
}

// The target of mail retrieval or news: a folder (column 3 anything but "False") made to
// exist when given, or a mailbox file whose folder must exist.
void CheckTarget(const Row& row, std::string& details) {
  const std::string& target = row[10];
  if (row[3] != "False") {
    if (!target.empty() && !EnsureDirectory(target)) details += Detail(48, ": " + target);
    return;
  }
  const std::string folder = SplitPath(target, 0);
  bool bad = target.empty();
  bad = folder.empty() || bad;
  bad = !EnsureDirectory(folder) || bad;
  if (bad) details += Detail(48, ": " + target);
}

// Switches the profile off and adds its group when details were collected.
void Report(Row& row, int kindTitle, const std::string& label, const std::string& details,
            std::string& warnings) {
  if (details.empty()) return;
  row[0].clear();
  warnings += Lang(50) + " " + Lang(kindTitle) + "|" + label + ":" + kCrLf + details;
}

void NormaliseInterval(std::string& cell) {
  double minutes = std::fabs(SafeVal(cell));
  cell = PlainNumber(minutes);
  if (minutes < kMinInterval) cell = PlainNumber(kMinInterval);
}

// Takes a header name off the front of a value ("From:" / "Reply-To:", case ignored).
void DropHeaderName(std::string& value, const std::string& name) {
  if (Lower(value.substr(0, name.size())) == Lower(name)) value = Trim(value.substr(name.size()));
}

void CheckSendProfile(Row& row, int number, std::string& warnings) {
  DropHeaderName(row[3], "From:");
  DropHeaderName(row[4], "Reply-To:");
  std::string details;
  if (row[2].empty()) details += Detail(51);
  if (ExtractAddress(row[3]).empty()) details += Detail(52);
  if (!Trim(row[4]).empty() && ExtractAddress(row[4]).empty()) details += Detail(404);
  if (!Trim(row[5]).empty() && ExtractAddress(row[5]).empty()) details += Detail(53);
  Report(row, 57, ProfileLabel(row[1], number), details, warnings);
}

void CheckUnixProfile(Row& row, std::string& warnings) {
  std::string details;
  if (row[3].empty()) details += Detail(54);
  if (row[4].empty()) details += Detail(48);
  if (row[1] == "True" && !EnsureDirectory(row[4])) details += Detail(48);
  if (row[5].empty()) details += Detail(52);
  if (details.empty()) return;
  row[0].clear();
  warnings += Lang(50) + " UNIX:" + kCrLf + details;
}

// Enables the Send box exactly when a send or UNIX profile can send; unticks it otherwise,
// which stops the sending of the outgoing queue.
void SetSendSwitch(bool usable) {
  St().pgp.SendSwitchEnabled = usable;
  auto* m = St().main.get();
  if (!m) return;
  if (!usable && m->chkSend != 0) {
    m->chkSend = 0;
    ClickSend();
  }
  m->Changed();
}

bool NewsgroupsBad(const std::string& groups) {
  if (groups.find_first_of("*,") != std::string::npos) return true;
  std::string joined = ReplaceAll(ReplaceAll(groups, "\r", ""), "\n", "");
  return Trim(joined).empty();
}

// The library's version call; a missing library leaves the buffer empty.
bool EsubLibraryPresent() {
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
  for (int r = 0; r <= 14; ++r) {
    Row& row = prof[static_cast<std::size_t>(r)];
    if (!Enabled(row)) continue;
    std::string details;
    CheckTarget(row, details);
    if (row[6].empty() || row[7].empty()) details += Detail(49);
    row[9] = PlainNumber(std::fabs(SafeVal(row[9])));
    row[16] = PlainNumber(std::fabs(SafeVal(row[16])));
    NormaliseInterval(row[9]);
    if (SafeVal(row[16]) <= 0) {
      row[16].clear();
      row[15] = "0";
    }
    Report(row, 56, ProfileLabel(row[5], r + 1), details, warnings);
  }
}

void CheckSendProfiles(std::string& warnings) {
  auto& prof = St().UserProf;
  bool anyEnabled = false;
  for (int r = 15; r <= 29; ++r) {
    Row& row = prof[static_cast<std::size_t>(r)];
    if (!Enabled(row)) continue;
    CheckSendProfile(row, r - 14, warnings);
    if (Enabled(row)) anyEnabled = true;
  }
  Row& unix = prof[30];
  if (Enabled(unix)) {
    CheckUnixProfile(unix, warnings);
    if (Enabled(unix)) anyEnabled = true;
  }
  SetSendSwitch(anyEnabled);
}

void CheckNewsProfiles(std::string& warnings) {
  auto& prof = St().UserProf;
  bool libraryChecked = false;
  std::string libraryWarning;
  for (int r = 31; r <= 45; ++r) {
    Row& row = prof[static_cast<std::size_t>(r)];
    if (!Enabled(row)) continue;
    std::string details;
    CheckTarget(row, details);
    if (row[6].empty()) details += Detail(49);
    NormaliseInterval(row[9]);
    if (NewsgroupsBad(row[11])) details += Detail(544);
    if (!libraryChecked && Lower(row[12] + row[13]).find("esub:") != std::string::npos) {
      libraryChecked = true;
      if (!EsubLibraryPresent()) libraryWarning = Lang(552) + kCrLf;
    }
    Report(row, 58, ProfileLabel(row[5], r - 30), details, warnings);
  }
  warnings += libraryWarning;
}

}  // namespace zvl
