/*
 * Converts profile rows of text cells to page controls and back, and edits them in a working copy.
 * SetUp comes first: it fixes the kind and copies the stored rows into WorkProfiles. The kind and
 * tab then pick the row and the page layout through RowOf and PageOf. LoadTab reads only the
 * working copy, so a tab being left must go through SaveTabToWork to keep its edits. Apply saves
 * the tab on top, checks the nicknames and writes back this kind's rows.
 */
#include "config/profiles.h"

#include <cmath>

#include "core/language.h"
#include "core/message_box.h"
#include "core/program_data.h"
#include "core/util_text.h"

namespace zvl {

namespace {

std::string Check(int value) { return SignPosition(value); }
std::string Option(bool on) { return on ? "True" : "False"; }

// A whole number 0 .. last read from a stored cell, or -1 when the cell holds anything else.
int WholeIn(const std::string& cell, int last) {
  const double v = SafeVal(cell);
  // Checking the range before the cast keeps the conversion within int. With last 2, a value of 2
  // passes, while 1.5 and 3 give -1.
  if (v != std::floor(v) || v < 0 || v > last) return -1;
  return static_cast<int>(v);
}

// The rows as each page reads and writes them: column of each control.
void LoadPop(const Strings<17>& r, ProfilePage& p) {
  for (int i = 0; i < 3; ++i) p.chk[i] = CheckValue(r[i]);
  // The fourth check box sits in column 15, apart from the first three, because columns 3 to 14
  // hold the options, texts and lists.
  p.chk[3] = CheckValue(r[15]);
  // Only column 4 is read, and the other option is its opposite. Exactly one is therefore on, even
  // when both cells are blank.
  p.opt[1] = r[4] == "True";
  p.opt[0] = !p.opt[1];
  for (int i = 0; i < 8; ++i) p.txt[i] = r[5 + i];
  p.txt[8] = r[16];
  p.cbo[0] = ListIndex(r[13], 3);
  p.cbo[1] = ListIndex(r[14], 3);
}

// Must use the same columns as LoadPop. It also writes column 3, which LoadPop works out from
// column 4 instead of reading.
void SavePop(const ProfilePage& p, Strings<17>& r) {
  for (int i = 0; i < 3; ++i) r[i] = Check(p.chk[i]);
  r[15] = Check(p.chk[3]);
  r[3] = Option(p.opt[0]);
  r[4] = Option(p.opt[1]);
  for (int i = 0; i < 8; ++i) r[5 + i] = Trim(p.txt[i]);
  r[16] = Trim(p.txt[8]);
  r[13] = SignPosition(p.cbo[0]);
  r[14] = SignPosition(p.cbo[1]);
}

// Column 7 is skipped on purpose of layout: in row 15 it holds the default send tab, not a control
// of this page.
void LoadSmtp(const Strings<17>& r, ProfilePage& p) {
  p.chk[0] = CheckValue(r[0]);
  for (int i = 0; i < 6; ++i) p.txt[i] = r[1 + i];
  p.chk[1] = CheckValue(r[8]);
  p.chk[2] = CheckValue(r[9]);
}

// Leaves column 7 as it is, so saving the first send tab does not overwrite the default tab kept
// there.
void SaveSmtp(const ProfilePage& p, Strings<17>& r) {
  r[0] = Check(p.chk[0]);
  for (int i = 0; i < 6; ++i) r[1 + i] = Trim(p.txt[i]);
  r[8] = Check(p.chk[1]);
  r[9] = Check(p.chk[2]);
}

// Same option rule as the POP page, but the pair sits in columns 1 and 2 and the texts in 3 to 6.
void LoadUnix(const Strings<17>& r, ProfilePage& p) {
  p.chk[0] = CheckValue(r[0]);
  p.opt[1] = r[2] == "True";
  p.opt[0] = !p.opt[1];
  for (int i = 0; i < 4; ++i) p.txt[i] = r[3 + i];
}

void SaveUnix(const ProfilePage& p, Strings<17>& r) {
  r[0] = Check(p.chk[0]);
  r[1] = Option(p.opt[0]);
  r[2] = Option(p.opt[1]);
  for (int i = 0; i < 4; ++i) r[3 + i] = Trim(p.txt[i]);
}

void LoadNntp(const Strings<17>& r, ProfilePage& p) {
  for (int i = 0; i < 3; ++i) p.chk[i] = CheckValue(r[i]);
  p.opt[1] = r[4] == "True";
  p.opt[0] = !p.opt[1];
  // Eleven texts fill columns 5 to 15; this page does not use column 16.
  for (int i = 0; i < 11; ++i) p.txt[i] = r[5 + i];
}

void SaveNntp(const ProfilePage& p, Strings<17>& r) {
  for (int i = 0; i < 3; ++i) r[i] = Check(p.chk[i]);
  r[3] = Option(p.opt[0]);
  r[4] = Option(p.opt[1]);
  for (int i = 0; i < 11; ++i) r[5 + i] = Trim(p.txt[i]);
}

// Only 1 counts as enabled, so a stored 2, which CheckValue lets through, gets no star.
std::string Mark(int enabled) { return enabled == 1 ? " *" : "   "; }

}  // namespace

int CheckValue(const std::string& cell) {
  const int v = WholeIn(cell, 2);
  return v < 0 ? 0 : v;
}

// With count 3, positions 0 to 2 are accepted and anything else selects the first entry.
int ListIndex(const std::string& cell, int count) {
  const int v = WholeIn(cell, count - 1);
  return v < 0 ? 0 : v;
}

// Every field depends on the profile's own check box, so switching that off disables the rest. On
// the POP page the filter text also needs the third entry of its list, and the second text any
// entry but the first.
ProfileEnables EnablesOf(int page, const ProfilePage& p) {
  ProfileEnables e;
  e.profile = p.chk[0] == 1;
  if (page == kPagePop) {
    e.minutes = e.profile && p.chk[1] == 1;
    e.size = e.profile && p.chk[3] == 1;
    e.filterText = e.profile && p.cbo[0] == 2;
    e.secondText = e.profile && p.cbo[1] != 0;
  } else if (page == kPageNntp) {
    e.minutes = e.profile && p.chk[1] == 1;
  }
  return e;
}

// "Home" with 1 gives "Home *"; an empty nickname on tab 3 gives "3" followed by blanks.
std::string TabCaption(const std::string& nickname, int enabled, int tabNumber) {
  const std::string label = nickname.empty() ? std::to_string(tabNumber) : Trim(nickname);
  return label + Mark(enabled);
}

std::string UnixSetUpCaption(int enabled) { return "UNI&X" + Mark(enabled); }
std::string UnixClickCaption(bool checked) { return checked ? "UNI&X *" : "UNI&X"; }
std::string OkCaption(const std::string& tabCaption) { return "&OK  [" + tabCaption + "]"; }

// Takes all rows, whatever the kind, and discards edits not yet applied.
void ProfileEditor::SetUp(ProfileKind kind) {
  kind_ = kind;
  WorkProfiles = St().UserProf;
}

std::string ProfileEditor::WindowCaption() const {
  switch (kind_) {
    case ProfileKind::Send: return "Configuration - [Send Profiles]";
    case ProfileKind::News: return "Configuration - [News Profiles]";
    default: return "Configuration - [Retrieval Profiles]";
  }
}

std::string ProfileEditor::Section() const {
  switch (kind_) {
    case ProfileKind::Send: return "Send";
    case ProfileKind::News: return "News";
    default: return "Retrieval";
  }
}

int ProfileEditor::FirstRow() const {
  return kind_ == ProfileKind::Send ? 15 : kind_ == ProfileKind::News ? 31 : 0;
}

// For send profiles the range runs on to the UNIX row, so Apply stores that profile along with the
// SMTP ones.
int ProfileEditor::LastRow() const {
  return kind_ == ProfileKind::Send ? kUnixRow : FirstRow() + kProfileTabs - 1;
}

// The UNIX tab has a fixed row; other tabs count from the first row, so tab 1 of the news profiles
// is row 32.
int ProfileEditor::RowOf(int tab) const {
  if (kind_ == ProfileKind::Send && tab == kUnixTab) return kUnixRow;
  return FirstRow() + tab;
}

int ProfileEditor::PageOf(int tab) const {
  switch (kind_) {
    case ProfileKind::Send: return tab == kUnixTab ? kPageUnix : kPageSmtp;
    case ProfileKind::News: return kPageNntp;
    default: return kPagePop;
  }
}

// Column 0 is the enable check box on all four pages, so it can be read before the page type
// matters. Tabs count from 0, hence tab + 1 for the shown number.
std::string ProfileEditor::SetUpCaption(int tab) const {
  const auto& row = WorkProfiles[RowOf(tab)];
  if (PageOf(tab) == kPageUnix) return UnixSetUpCaption(CheckValue(row[0]));
  return TabCaption(row[NicknameColumn()], CheckValue(row[0]), tab + 1);
}

// Row 15 is the first send row, and Apply writes this cell. A value that names no numbered tab
// gives the first one.
int ProfileEditor::DefaultSendTab() const {
  const int v = WholeIn(WorkProfiles[15][7], kProfileTabs - 1);
  return v < 0 ? 0 : v;
}

ProfilePage ProfileEditor::LoadTab(int tab) const {
  ProfilePage p;
  const auto& row = WorkProfiles[RowOf(tab)];
  switch (PageOf(tab)) {
    case kPagePop: LoadPop(row, p); break;
    case kPageSmtp: LoadSmtp(row, p); break;
    case kPageUnix: LoadUnix(row, p); break;
    default: LoadNntp(row, p); break;
  }
  return p;
}

void ProfileEditor::SaveTabToWork(int tab, const ProfilePage& page) {
  // A tab outside the range, such as -1, is ignored rather than used as a row index.
  if (tab < 0 || tab >= TabCount()) return;
  auto& row = WorkProfiles[RowOf(tab)];
  switch (PageOf(tab)) {
    case kPagePop: SavePop(page, row); break;
    case kPageSmtp: SaveSmtp(page, row); break;
    case kPageUnix: SaveUnix(page, row); break;
    default: SaveNntp(page, row); break;
  }
}

// Apply stores the tab on top as the default send profile, and the UNIX profile may not be that,
// so OK stops here.
bool ProfileEditor::OkFirstStep(int tabOnTop) const {
  if (kind_ != ProfileKind::Send || tabOnTop != kUnixTab) return true;
  MsgBox(Lang(LangId::UnixProfileNotDefault), mb::OKOnly | mb::Critical, Lang(LangId::ProgramName));
  return false;
}

// Runs before FirstDuplicate so that two blank names become different numbers instead of equal
// empty strings. A blank third tab becomes "3" and can still clash with another profile named "3".
void ProfileEditor::ApplyNicknameRule() {
  const int col = NicknameColumn();
  for (int t = 0; t < kProfileTabs; ++t) {
    std::string& nick = WorkProfiles[FirstRow() + t][col];
    nick = Trim(nick);
    if (nick.empty()) nick = std::to_string(t + 1);
  }
}

// Gives the lower tab of a clashing pair, or -1 when all names differ: "&Work" on tab 1 and "work"
// on tab 4 give 1.
int ProfileEditor::FirstDuplicate() const {
  // Compared without "&" and without regard to letter case; a send profile may not take the
  // name of the UNIX profile either.
  std::array<std::string, kProfileTabs> names;
  for (int t = 0; t < kProfileTabs; ++t)
    names[t] = Lower(ReplaceAll(WorkProfiles[FirstRow() + t][NicknameColumn()], "&", ""));
  for (int t = 0; t < kProfileTabs; ++t) {
    if (kind_ == ProfileKind::Send && names[t] == "unix") return t;
    for (int o = 0; o < kProfileTabs; ++o)
      if (o != t && names[o] == names[t]) return t;
  }
  return -1;
}

bool ProfileEditor::Apply(int tabOnTop, const ProfilePage& onTop) {
  SaveTabToWork(tabOnTop, onTop);
  if (kind_ == ProfileKind::Send) WorkProfiles[15][7] = SignPosition(tabOnTop);
  ApplyNicknameRule();
  // On a clash the stored rows stay untouched, while the working copy keeps the edits and
  // filled-in names for correction.
  if (FirstDuplicate() >= 0) {
    MsgBox(Lang(LangId::ProfileNicknamesNotUnique), mb::OKOnly | mb::Critical,
           Lang(LangId::ProgramName));
    return false;
  }
  // Only this kind's rows: what other code changed in the other rows meanwhile stays.
  auto& stored = St().UserProf;
  for (int r = FirstRow(); r <= LastRow(); ++r) stored[r] = WorkProfiles[r];
  return true;
}

// Acts on the stored state at once, not on the working copy, so cancelling the dialog later does
// not bring the position back. True means the user agreed and the cell was cleared; a failed save
// only shows its error.
bool ProfileEditor::ResetNewsIndex(int tab) const {
  auto& st = St();
  if (kind_ != ProfileKind::News || tab < 0 || tab >= kProfileTabs || !st.ui) return false;
  if (MsgBox(Lang(LangId::AskResetNewsIndex), mb::OKCancel, Lang(LangId::ResetIndex)) != mb::OK)
    return false;
  st.PData[PD::NewsPositionFirst + tab].clear();
  const std::string error = SaveProgramData();
  if (!error.empty()) MsgBox(error, mb::OKOnly | mb::Critical, Lang(LangId::Error));
  return true;
}

}  // namespace zvl
