/*
 * Loads the queue folder's message pairs into slots and list rows, and formats the texts of those
 * rows. RefreshQueue drives the scan: under QueueLock it indexes the folder once, passes over
 * pairs that are listed, sent or still being written, and gives the others to ListPair; FinishScan
 * then sorts the rows and releases the lock. A control file that cannot be read throws, is
 * reported and stays on the disk, and the scan goes on. One with a foreign marker or no recipient
 * is deleted with its body.
 */
#include "mainwin/queue_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "book/queue_entry.h"
#include "chain/hop_text.h"
#include "core/lang_ids.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mainwin/explorer_tree.h"
#include "mainwin/queue_pair.h"
#include "mainwin/sent_pairs.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/ui.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

constexpr char kQueuedMailMarker[] = "ZVL2_QMAIL";
constexpr char kReliableMarker[] = "RURE_MAIL";
constexpr int kQueueListCategory = 0;
constexpr double kHour = 1.0 / 24;

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through untouched.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A control file that could not be read: it stays in the folder, and the user is told once a run.
struct Unreadable {
  std::string why;
};

std::vector<std::string> ControlLines(const fs::path& file) {
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) throw Unreadable{"the file cannot be read"};
  std::vector<std::string> lines;
  std::size_t at = 0;
  // A last line without a line break still counts, and a closing line break adds no empty line:
  // "a\r\nb" and "a\r\nb\r\n" both give two lines.
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// The creation date of line 2 ("#yyyy-mm-dd hh:nn:ss#"); a zero or future date is now.
double CreatedDate(const std::string& line) {
  std::string text = Trim(line);
  if (text.size() >= 2 && text.front() == '#' && text.back() == '#')
    text = text.substr(1, text.size() - 2);
  const double date = SafeCDate(text);
  const bool zeroForm =
      !text.empty() && text.find_first_not_of("0123456789:.-/ ") == std::string::npos;
  // A result of 0 does not tell a zero date from text that is no date, so the characters decide:
  // with 0, "00:00:00" is taken as now, while "abc" or an empty text is refused.
  if (date == 0 && !zeroForm) throw Unreadable{"its second line is not a date"};
  const double now = SafeNow();
  return date == 0 || date > now ? now : date;
}

// The files of the queue folder by their lower-cased names, read once a scan: bodies are
// looked up without regard to case.
using FolderIndex = std::map<std::string, fs::path>;

FolderIndex IndexFolder(const std::string& folder) {
  FolderIndex index;
  // Of two names that differ only in case, emplace keeps the first. The map's order also makes the
  // scan run by lower-cased name.
  for (auto& p : ListMatching(folder, "*"))
    index.emplace(Lower(p.filename().string()), std::move(p));
  return index;
}

// The body file of a control file; empty when missing.
fs::path BodyFile(const FolderIndex& index, const fs::path& control) {
  // Halves whose names differ in case still meet: for "AB12.q0" the key is "ab12.q1".
  auto it = index.find(Lower(control.stem().string() + ".Q1"));
  return it == index.end() ? fs::path() : it->second;
}

void DeletePair(const FolderIndex& index, const fs::path& control) {
  std::error_code ec;
  const fs::path body = BodyFile(index, control);
  fs::remove(control, ec);
  if (!body.empty()) fs::remove(body, ec);
  LogEvent(Lang(LangId::IncompleteQueueFileDeleted) + " " + control.string(), kQueueListCategory,
           false, false);
}

bool BeingWritten(const std::string& name) {
  // A name's first four characters tell which group of files it belongs to: while "ab12" is in
  // progress, "AB12003.Q0" is left alone. Read too early, a half-written control file could be
  // taken for an incomplete one and deleted.
  const std::string head = Lower(name.substr(0, 4));
  for (const auto& cell : St().book.QueueBaseInProgress)
    if (!cell.empty() && Lower(cell) == head) return true;
  return false;
}

int FreeSlot() {
  auto& list = St().mainwin.QueueList;
  for (int i = 1; i <= kQueueSlots; ++i)
    if (list[static_cast<std::size_t>(i)].FileName.empty()) return i;
  return -1;
}

double ScheduleOf(const QueueEntry& e) {
  if (Lower(e.Profile) == "unix") return e.Created;
  // Dummies count from the moment of the scan and not from their creation, and fall due within the
  // next hour.
  if (e.Origin == kDummyOrigin) return SafeNow() + RandomUnit() * kHour;
  auto* m = Main();
  double lo = m ? ParseLatencyOf(m->txtRLatent[0]) : 0;
  const double hi = m ? ParseLatencyOf(m->txtRLatent[1]) : 0;
  // A lower bound above the upper one is pulled down to it, which leaves a fixed delay: 5 and 3
  // hours give exactly 3. With 1 and 3 hours, an entry created at 12:00 falls due between 13:00
  // and 15:00.
  if (lo > hi) lo = hi;
  return e.Created + lo * kHour + RandomUnit() * (hi - lo) * kHour;
}

double FileTime(const fs::path& file) {
  FileInfo info = RealFileSystem().Stat(file);
  return info.exists ? DateFromUnix(static_cast<std::time_t>(info.modified)) : SafeNow();
}

enum class Read { Listed, Deleted, Full };

// Reads one control file into the lowest free slot.
Read ListPair(const FolderIndex& index, const fs::path& control) {
  const auto lines = ControlLines(control);
  const std::string marker = lines.empty() ? std::string() : lines[0];
  if (marker != kQueuedMailMarker && marker != kReliableMarker) {
    DeletePair(index, control);
    return Read::Deleted;
  }
  const int slot = FreeSlot();
  // With no slot free the file stays untouched for a later scan, and RefreshQueue stops, as
  // further files would find no room either.
  if (slot < 0) return Read::Full;
  QueueEntry e;
  std::size_t next = 0;
  if (marker == kQueuedMailMarker) {
    if (lines.size() < 4) throw Unreadable{"it ends before its fourth line"};
    e.Created = CreatedDate(lines[1]);
    e.Profile = lines[2];
    e.Origin = lines[3];
    next = 4;
  } else {
    if (lines.size() < 2) throw Unreadable{"it ends before its second line"};
    e.Created = FileTime(control);
    const int profile =
        static_cast<int>(SafeVal(St().UserProf[UserProfRow::SendFirst][SendCol::DefaultProfile]));
    e.Profile = QueueProfileLabel(profile);
    e.Origin = kReliableOrigin;
    next = 2;
  }
  while (next < lines.size() && lines[next].rfind("To: ", 0) != 0) ++next;
  // Nothing has been stored in the slot at this point, so it stays free for the next file.
  if (next >= lines.size()) {
    DeletePair(index, control);
    return Read::Deleted;
  }
  e.To = lines[next].substr(4);
  e.Schedule = ScheduleOf(e);
  e.Status = Lang(LangId::Waiting);
  const fs::path body = BodyFile(index, control);
  e.BodySize = body.empty() ? 0 : static_cast<long long>(RealFileSystem().Stat(body).size);
  // The path without its extension stands for the pair. RefreshQueue compares it, lower-cased,
  // with the files it finds to keep a pair from being listed twice.
  e.FileName = (control.parent_path() / control.stem()).string();
  St().mainwin.QueueList[static_cast<std::size_t>(slot)] = e;
  if (auto* m = Main()) m->lstQItems.push_back(QueueRow(slot, e));
  return Read::Listed;
}

void ReportUnreadable(const fs::path& control, const std::string& why) {
  auto& st = St();
  if (!st.mainwin.QueueUnreadableShown.insert(Lower(control.string())).second) return;
  MsgBox(Lang(LangId::QueueFileUnreadable) + "\r" + control.string() + ": " + why, mb::Critical,
         Lang(LangId::Error));
}

void FinishScan() {
  auto* m = Main();
  if (m) {
    // A row has 11 cells, so a key outside 0 to 10 is brought to the nearest end before it is used
    // as an index.
    const auto key = static_cast<std::size_t>(std::clamp(m->lstQSortKey, 0, 10));
    std::stable_sort(
        m->lstQItems.begin(), m->lstQItems.end(),
        [key](const QueueItem& a, const QueueItem& b) { return a.cells[key] < b.cells[key]; });
    ++m->lstQRefresh;
    m->Changed();
  }
  // Gives back the lock RefreshQueue took, with or without a main window; otherwise the next
  // TakeQueueLock would wait for good.
  St().mainwin.QueueLock = false;
}

std::string DateColumn(double date, const DateNames& names) {
  std::string out;
  FormatDatePattern(date, "hh:nn ddd d", names, out);
  return out;
}

}  // namespace

// Waiting runs events, which lets the holder finish its work. The lock does not count its holders:
// code that has it and asks again waits here forever.
void TakeQueueLock() {
  auto& st = St();
  while (st.mainwin.QueueLock) WaitForEvents();
  st.mainwin.QueueLock = true;
}

void RefreshQueue() {
  auto& st = St();
  TakeQueueLock();
  const std::string folder = st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder];
  // Listed pairs are left as they are, so they keep their slot, status and send time over a
  // refresh.
  std::set<std::string> listed;
  for (const auto& e : st.mainwin.QueueList)
    if (!e.FileName.empty()) listed.insert(Lower(e.FileName));
  // A sent pair that could not be deleted is never listed again; its deletion is retried.
  for (const auto& pair : SentPairsToSkip(ExplorerFiles())) listed.insert(Lower(pair));
  const FolderIndex index = folder.empty() ? FolderIndex() : IndexFolder(folder);
  for (const auto& [lowerName, control] : index) {
    if (!WildcardMatch("*.Q0", lowerName)) continue;
    const std::string name = control.filename().string();
    if (listed.count(Lower((control.parent_path() / control.stem()).string())) ||
        BeingWritten(name))
      continue;
    try {
      if (ListPair(index, control) == Read::Full) break;
    } catch (const Unreadable& u) {
      ReportUnreadable(control, u.why);
    } catch (const std::exception& e) {
      ReportUnreadable(control, e.what());
    }
  }
  FinishScan();
}

std::string QueueTabCaption() {
  auto* m = Main();
  if (!m) return {};
  const std::string base = m->tabTags[1];
  if (m->lstQItems.empty()) return base;
  return base + " [" + std::to_string(m->lstQItems.size()) + "]";
}

void NormalizeLatencyBoxes() {
  auto* m = Main();
  if (!m) return;
  auto write = [](float v) {
    const double whole = std::floor(static_cast<double>(v));
    // The small addition makes up for float rounding: 0.7 hours times 60 comes to about
    // 41.9999993, which would be cut to 41 minutes and not 42.
    const int minutes =
        static_cast<int>(std::floor((static_cast<double>(v) - whole) * 60 + 0.0001));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f:%02d", whole, minutes);
    return std::string(buf);
  };
  const float upper = ParseLatencyOf(m->txtRLatent[1]);
  m->txtRLatent[1] = write(upper);
  // Read back from the box, so that the lower bound is held against the whole minutes now shown
  // and not against a fraction that was cut off.
  const float shownUpper = ParseLatencyOf(m->txtRLatent[1]);
  float lower = ParseLatencyOf(m->txtRLatent[0]);
  if (shownUpper < lower) lower = shownUpper;
  m->txtRLatent[0] = write(lower);
  m->Changed();
}

std::string QueueSizeText(long long bytes) {
  // Adding 0.999 before the floor rounds up: 1500 bytes are 1.465 + 0.999, so "2k", while exactly
  // 1024 stay "1k" and none give "0k".
  return std::to_string(
             static_cast<long long>(std::floor(static_cast<double>(bytes) / 1024 + 0.999))) +
         "k";
}

std::string QueueDateSortText(double date) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", date);
  std::string text = buf;
  // Small values print with an exponent, which cannot be split at the point or compared as text:
  // 0.00001 comes out as "1e-05" and is printed again as "0.0000100".
  if (text.find_first_of("eE") != std::string::npos) {
    std::snprintf(buf, sizeof buf, "%.7f", date);
    text = buf;
  }
  const auto dot = text.find('.');
  std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (whole.size() < 8) whole.insert(0, 8 - whole.size(), '0');
  // Pads or cuts to seven digits, so that texts compare as the dates do: 45000.25 becomes
  // "00045000.2500000".
  fraction.resize(7, '0');
  return whole + "." + fraction;
}

std::string QueueSizeSortText(long long bytes) {
  std::string digits = std::to_string(bytes);
  // Without the zeros "900" would sort after "2048"; padded, "0000000900" comes before
  // "0000002048".
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
  return digits;
}

QueueItem QueueRow(int slot, const QueueEntry& e) {
  static thread_local DateNames names = SystemDateNames();
  QueueItem item;
  item.key = "K" + std::to_string(slot);
  // The order is fixed: cells 0 to 7 are the columns 1 to 8 of the list, and cells 8 to 10 the
  // sort texts that ClickQueueColumn uses in place of columns 4 to 6.
  item.cells = {e.Profile,
                SplitPath(e.Origin, 1),
                e.Status,
                DateColumn(e.Created, names),
                DateColumn(e.Schedule, names),
                QueueSizeText(e.BodySize),
                e.To,
                Upper(SplitPath(e.FileName, 1)),
                QueueDateSortText(e.Created),
                QueueDateSortText(e.Schedule),
                QueueSizeSortText(e.BodySize)};
  return item;
}

}  // namespace zvl
