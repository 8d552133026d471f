// The sections of RefreshBookLists. The remailer picker itself is filled by the document
// (BookDocument::RefreshBookLists) before it calls the window here.
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "book/queue_book.h"
#include "bookwin/book_window.h"
#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/state.h"
#include "core/user_prof_cells.h"
#include "core/util_date.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "pgp/key_combo.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

const std::string& Books(std::size_t cell) { return St().Cnf[CnfSec::Books][cell]; }

std::vector<std::string> Lines(std::string text) {
  std::vector<std::string> lines;
  // SplitLines returns the index of the last line, so 2 keeps three entries and -1 would keep
  // none.
  const long last = SplitLines(text, lines, 1000, false);
  lines.resize(static_cast<std::size_t>(last + 1));
  return lines;
}

// Only the text is lowered, so prefix must be given in lower case.
bool StartsNoCase(const std::string& text, const std::string& prefix) {
  return Lower(text.substr(0, prefix.size())) == prefix;
}

void HeaderChoice(BookWindowModel& m) {
  BookLists& l = m.lists;
  for (int i = 0; i < 3; ++i) {
    l.cboHeaders[static_cast<std::size_t>(i)].clear();
    l.cboHeadersText[static_cast<std::size_t>(i)].clear();
  }
  l.cboHeaders[0] = l.cboHeaders[1] = Lines(Books(CnfBooks::HeaderChoices));
  const std::string& directives = Books(CnfBooks::DirectiveChoices);
  // The preset latent times are dropped only when the directives bring their own; otherwise they
  // stay.
  if (Lower(directives).find("latent-time:") != std::string::npos) l.cboLatent.clear();
  for (const auto& line : Lines(directives)) {
    l.cboHeaders[2].push_back(line);
    // Every directive goes to the editor's list, and a latent-time one also feeds the latent box:
    // "Latent-Time: +2:00" adds "+2:00".
    if (!StartsNoCase(line, "latent-time:")) continue;
    std::string value = Trim(line.substr(line.find(':') + 1));
    if (!value.empty()) l.cboLatent.push_back(value);
  }
  l.cboArchive.clear();
  std::string mail = StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  if (mail.empty()) return;
  std::error_code ec;
  std::vector<std::string> folders;
  // With the error code a missing or unreadable folder ends the loop instead of throwing, and the
  // folders found so far are kept.
  for (fs::directory_iterator it(mail, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) folders.push_back(mail + "/" + it->path().filename().string());
  std::sort(folders.begin(), folders.end());
  l.cboArchive = folders;
}

void Addresses(BookWindowModel& m) {
  auto& st = St();
  // The clamp keeps the copy inside the array whatever AddrCount says.
  const int count = std::clamp(st.AddrCount, 0, static_cast<int>(st.Addr.size()));
  m.lists.cboTo.assign(st.Addr.begin(), st.Addr.begin() + count);
}

void Nyms(BookWindowModel& m) {
  m.lists.cboNym.clear();
  for (const auto& row : St().Nyms) {
    // The first row without a name ends the table; rows after it are not listed.
    if (row[0].empty()) break;
    m.lists.cboNym.push_back(row[0]);
  }
}

void Remailers(BookWindowModel& m, const std::string& section) {
  BookDocument& d = *m.doc;
  m.lists.cboRemailerText.clear();
  // The status text is set only when this section was asked for by name, not on a full refresh.
  if (section == "Remailers") d.lblStat = Lang(LangId::RemailerListReloaded);
  d.mnuRTypeEnabled =
      d.chainType == 1 || !St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty();
}

std::vector<std::string> Entries(const ListCombo& combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo.ListCount(); ++i) out.push_back(combo.List(i));
  return out;
}

void Keys(BookWindowModel& m) {
  ListCombo all, secret;
  FillKeyCombo(all, false, true);
  FillKeyCombo(secret, true, false);
  m.lists.cboEncrypt[0] = Entries(all);
  // The conventional entry is no key, so it is appended here, and only to the Encrypt box.
  m.lists.cboEncrypt[0].push_back(kConventionalEntry);
  m.lists.cboEncrypt[1] = Entries(secret);
}

// The replay file beside the book: "._@@", else "._AA"; empty when neither exists.
std::string ReplayFile(const std::string& book) {
  if (book.empty()) return "";
  const std::string base = SplitPath(book, 0) + SplitPath(book, 2);
  for (const char* ext : {"._@@", "._AA"})
    if (!SafeDir(base + ext).empty()) return base + ext;
  return "";
}

std::string FileDateText(const std::string& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return "";
  // file_clock has its own epoch, so the time is converted to the system clock before it becomes a
  // date.
  const auto sys = std::chrono::file_clock::to_sys(written);
  std::string out;
  FormatDatePattern(
      DateFromTimePoint(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys)),
      "ddd dd-mmm-yy hh:nn AM/PM", out);
  return out;
}

// Takes a row of UserProf, not a profile number: callers add UserProfRow::SendFirst.
bool ProfileOn(int row) {
  return SafeVal(St().UserProf[static_cast<std::size_t>(row)][SendCol::Enabled]) == 1;
}

void Profiles(BookWindowModel& m) {
  BookDocument& d = *m.doc;
  BookLists& l = m.lists;
  const std::string replay = ReplayFile(d.Path());
  const bool replayPresent = !replay.empty();
  if (replayPresent) m.ReplayDateText = Lang(LangId::ReplayFileOf) + " " + FileDateText(replay);
  const auto& prof = St().UserProf;
  const int defaultProfile =
      static_cast<int>(SafeVal(prof[UserProfRow::SendFirst][SendCol::DefaultProfile]));
  for (int i = 0; i < 16; ++i) {
    const int row = UserProfRow::SendFirst + i;
    std::string label = i == 15 ? "UNIX" : prof[static_cast<std::size_t>(row)][SendCol::Name];
    if (label.empty()) label = "SMTP" + SignPosition(i + 1);
    ProfileMenuItem& q = l.mnuQue[static_cast<std::size_t>(i)];
    q.caption = label;
    q.enabled = ProfileOn(row);
    q.checked = i == defaultProfile;
    // A profile without a server is hidden, except the last entry, UNIX.
    q.visible = i == 15 || !prof[static_cast<std::size_t>(row)][SendCol::Server].empty();
    ProfileMenuItem& r = l.mnuReplay[static_cast<std::size_t>(i)];
    // The Replay entry is a copy of the Queue entry that also needs a replay file to be enabled.
    r = q;
    r.enabled = q.enabled && replayPresent;
    if (q.enabled) m.QueueViaAvailable = true;
  }
  std::string name;
  const int p = ResolveSendProfile(d, name);
  // ResolveSendProfile can give -1; that test comes first so that ProfileOn does not read the row
  // before the send rows.
  const bool usable = p != -1 && ProfileOn(UserProfRow::SendFirst + p);
  // The first 12 characters of BKData[10] decide the wording: blank means the default profile,
  // anything else the book's own.
  const bool overridden = !Trim(d.BKData[10].substr(0, 12)).empty();
  const std::string label =
      Lang(overridden ? LangId::BookProfile : LangId::DefaultProfile) + "  [" + name + "]";
  l.mnuQueDef = {label, usable, false, true};
  l.mnuReplayDef = {label, usable && replayPresent, false, true};
  d.chkQueEnabled = {usable, usable && replayPresent};
  l.chkQueTip[0] = Lang(LangId::QueueMessage) + " " + Lang(LangId::Through) + " " + name;
  l.chkQueTip[1] = Lang(LangId::ReplayMessage) + " " + Lang(LangId::Through) + " " + name +
                   "   - " + m.ReplayDateText;
}

void Fonts(BookWindowModel& m) {
  BookLists& l = m.lists;
  l.textFontName = Books(CnfBooks::TextFontName);
  l.textFontSize = static_cast<int>(SafeVal(Books(CnfBooks::TextFontSize)));
  l.textFontBold = Books(CnfBooks::TextFontBold) == "True";
  // A FontStep of 0 gives 8 points and 2 gives 10.
  l.boxFontSize = static_cast<int>(SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep])) + 8;
}

}  // namespace

// Refills one named section, or all of them for an empty name, from the shared state. Nothing
// happens without a document or while its slot is -1. The host is told last, so it shows the new
// lists; an unknown name changes no list but still reaches ShowModel.
void BookWindowModel::RefreshBookLists(const std::string& section) {
  if (!doc || doc->slot == -1) return;
  const bool all = section.empty();
  if (all || section == "HeaderChoice") HeaderChoice(*this);
  if (all || section == "Addresses") Addresses(*this);
  if (all || section == "Nyms") Nyms(*this);
  if (all || section == "Remailers") Remailers(*this, section);
  if (all || section == "Keys") Keys(*this);
  if (all || section == "Profiles") Profiles(*this);
  if (all || section == "Fonts") Fonts(*this);
  if (host) host->ShowModel();
}

}  // namespace zvl
