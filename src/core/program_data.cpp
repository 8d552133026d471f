#include "core/program_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/message_box.h"
#include "core/program_clock.h"
#include "core/section_format.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kReadErrorTitle[] = "Read Error";
// Above any key ring the command-line listing could hold; it only keeps a damaged count from
// asking for memory without end.
constexpr double kMaxPubKeys = 1000000;

// The data file in the folder, found without regard to case (the exact name first); the exact
// name when there is none.
std::filesystem::path FindInFolder(const std::filesystem::path& folder, const std::string& name,
                                   bool* exists = nullptr) {
  auto found = ListMatching(folder, name);
  if (exists) *exists = !found.empty();
  for (const auto& p : found)
    if (p.filename() == name) return p;
  return found.empty() ? folder / name : found.front();
}

std::string UpdatedLine() {
  DateParts p = SplitDate(SafeNow());
  char buf[40];
  if (p.hour == 0 && p.minute == 0 && p.second == 0)
    std::snprintf(buf, sizeof buf, "#%04d-%02d-%02d#", p.year, p.month, p.day);
  else
    std::snprintf(buf, sizeof buf, "#%04d-%02d-%02d %02d:%02d:%02d#", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
  return buf;
}

// PData 43: the remailers whose missing-key warning is switched off. Entries the remailer
// directory no longer knows are dropped, and so are blank lines.
void PruneSilencedRemailers() {
  State& s = St();
  std::string text = s.PData[PD::SilencedKeyWarnings];
  std::vector<std::string> lines;
  long last = SplitLines(text, lines, 300, false);
  std::string kept;
  for (long i = 0; i <= last; ++i) {
    std::string entry = Trim(lines[i]);
    if (entry.empty()) continue;
    if (s.remailers->Knows(entry)) kept += entry + "\r\n";
  }
  s.PData[PD::SilencedKeyWarnings] = kept;
}

// A key count the reader would refuse (PData 14 out of range) is written as the number of
// keys the listing holds, so that a file this program writes always reads back.
void KeepKeyCountReadable() {
  State& s = St();
  if (SafeVal(s.PData[PD::PgpBackEnd]) != 0) return;
  double count = std::floor(SafeVal(s.PData[PD::KeyListCount]));
  if (count >= 0 && count <= kMaxPubKeys) return;
  s.PData[PD::KeyListCount] = std::to_string(count < 0 ? 0 : s.PubKeys.size());
}

std::string ProgramDataText(std::string& text) {
  State& s = St();
  KeepKeyCountReadable();
  text = DataFileHeader(kProgramDataMarker, kProgramDataTitle);
  std::string err = WriteSection(text, s.PData, "PData", 175, -1, false);
  if (err.empty()) err = WriteSection(text, s.RString, "RString", 300, -1, true);
  if (err.empty()) err = WriteSection(text, s.RemStats, "RemStats", 1, 300, true);
  if (err.empty() && SafeVal(s.PData[PD::PgpBackEnd]) == 0) {
    // The listing may be shorter than its count says; the rows it lacks end the section as
    // empty rows would.
    double count =
        std::min(SafeVal(s.PData[PD::KeyListCount]), static_cast<double>(s.PubKeys.size()));
    int upper = static_cast<int>(std::floor(std::max(count, 0.0))) - 1;
    err = WriteSection(text, s.PubKeys, "PubKeys", upper, -1, true);
  }
  if (err.empty()) {
    Strings<51> dates;
    for (std::size_t i = 0; i < dates.size(); ++i) dates[i] = KeepDateText(s.KeepDate[i]);
    err = WriteSection(text, dates, "KeepDate", 50, -1, false);
  }
  text += "\r\n";
  return err;
}

void ShowReadError(const std::filesystem::path& path, const std::string& why) {
  St().ProgramDataSaveBlocked = true;
  MsgBox("An error occured reading program data file " + path.string() + "\r\r" + why,
         mb::OKOnly | mb::Critical, kReadErrorTitle);
}

// The sections of the file after its first line. False with `error` set on a read error.
bool ReadProgramSections(LineReader& in, Strings<51>& dates, bool& haveDates, std::string& error) {
  State& s = St();
  std::string line;
  SectionResult r;
  while (in.ReadLine(line)) {
    if (line == kBrandNewMarker) {
      s.DataBrandNew = true;
      continue;
    } else if (line == "-=-PData") {
      r = ReadSection(in, s.PData, 175, -1);
    } else if (line == "-=-RString") {
      r = ReadSection(in, s.RString, 300, -1);
    } else if (line == "-=-RemStats") {
      r = ReadSection(in, s.RemStats, 1, 300);
    } else if (line == "-=-PubKeys") {
      double upper = std::floor(SafeVal(s.PData[PD::KeyListCount]));
      if (upper < 0 || upper > kMaxPubKeys) {
        error = "the key count in PData 14 (" + s.PData[PD::KeyListCount] + ") is out of range";
        return false;
      }
      s.PubKeys.assign(static_cast<std::size_t>(upper) + 1, std::string());
      r = ReadSection(in, s.PubKeys, static_cast<int>(upper), -1);
    } else if (line == "-=-KeepDate") {
      r = ReadSection(in, dates, 50, -1);
      haveDates = true;
    } else {
      continue;
    }
    if (!r.ok()) {
      error = r.error;
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DataFileHeader(const std::string& marker, const std::string& title) {
  const std::string lines[] = {marker,
                               "",
                               title,
                               "DO NOT EDIT",
                               "This file is not designed to be edited.",
                               "Doing so may cause serious problems.",
                               "",
                               "",
                               "---Updated",
                               UpdatedLine(),
                               "",
                               "---Version",
                               kDataFileVersion,
                               ""};
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string KeepDateText(double date) { return GeneralDateText(date); }

bool ParseKeepDate(const std::string& text, double& date) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  double d = SafeCDate(t);
  // SafeCDate gives 0 both for the zero date and for a text it cannot read; only the zero
  // date's own forms count as a date then.
  bool zeroForm = t == GeneralDateText(0) || t == "0" || t == "0:00:00" || t == "12:00:00 AM";
  if (d == 0 && !zeroForm) return false;
  date = d;
  return true;
}

void CopyConfigCellsToPData() {
  State& s = St();
  s.PData[PD::WorkFolder] = s.Cnf[CnfSec::Global][CnfGlobal::WorkFolder];
  s.PData[PD::WipeCommand] = s.Cnf[CnfSec::Global][CnfGlobal::WipeCommand];
  s.PData[PD::PgpBackEnd] = s.Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd];
  s.PData[PD::DosWindowMode] = s.Cnf[CnfSec::Global][CnfGlobal::DosWindowMode];
}

std::string SaveProgramData() {
  State& s = St();
  CopyConfigCellsToPData();
  PruneSilencedRemailers();
  std::filesystem::path path = s.DataDir / kProgramDataFileName;
  if (s.ProgramDataSaveBlocked)
    return "the program data file " + path.string() +
           " could not be read at start-up and is not replaced in this run";
  std::string text;
  std::string err = ProgramDataText(text);
  if (!err.empty()) return "cannot write " + path.string() + ": " + err;
  if (!WriteFileAtomic(path, text, &err, 0600, kProgramDataTempName))
    return "cannot write " + path.string() + ": " + err;
  return {};
}

void LoadProgramData() {
  State& s = St();
  bool exists = false;
  std::filesystem::path path = FindInFolder(s.DataDir, kProgramDataFileName, &exists);
  if (!exists) return;
  s.DataBrandNew = false;
  for (auto& cell : s.PData) cell.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return ShowReadError(path, "the file cannot be read");
  LineReader in(std::move(bytes));
  std::string line;
  if (!in.ReadLine(line) || line != kProgramDataMarker)
    return ShowReadError(path, std::string("Its first line is not \"") + kProgramDataMarker +
                                   "\": it is not a program data file of Zorvel. It is left as "
                                   "it is and not replaced while the program runs.");
  Strings<51> dates;
  bool haveDates = false;
  std::string error;
  if (!ReadProgramSections(in, dates, haveDates, error)) return ShowReadError(path, error);
  if (!haveDates) return;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    double d;
    if (ParseKeepDate(dates[i], d)) s.KeepDate[i] = d;
  }
}

}  // namespace zvl
