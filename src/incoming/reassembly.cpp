/*
 * Joins the parts of split messages that wait in the mail folder's "Multi" folder. One Assembler
 * does a run: List fixes the file order, Scan reads the headers and groups the files into sets by
 * id, and Assemble handles each set that has all its parts. A joined message is written to a
 * temporary file, moved into its target folder, and only then are its parts moved to the trash.
 * Sets refer to files by their position in files_, so that list must not change after List.
 */
#include "incoming/reassembly.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "incoming/decrypt_pass.h"
#include "incoming/reply_block_table.h"
#include "nym/reply_block_lookup.h"
#include "pgp/decrypt_queue.h"
#include "platform/files.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

constexpr char kPartialPrefix[] = "content-type: message/partial";
constexpr long kMaxTotal = 32767;
constexpr std::size_t kMaxFiles = 32000;
// The limit counts the leading blank lines as well as the header lines.
constexpr int kMaxScanLines = 200;
constexpr int kCatGeneral = 4;

bool IsBlank(const std::string& line) { return Trim(line).empty(); }
// Only the line is lowered, so the prefix must be given in lower case.
bool StartsNoCase(const std::string& line, const std::string& prefix) {
  return Lower(line.substr(0, prefix.size())) == prefix;
}

// The value of `key` ("id=") in the line: up to the next ";", blanks trimmed, quotes removed.
bool ParameterValue(const std::string& line, const std::string& key, std::string& value) {
  // The lowered copy serves the search alone, so the value keeps its letter case: in `id="Ab@c";
  // number=2` the key "id=" gives Ab@c. Without a ";" the value runs to the end of the line. The
  // second Trim removes blanks that stood inside the quotes.
  const std::size_t at = Lower(line).find(key);
  if (at == std::string::npos) return false;
  const std::size_t from = at + key.size();
  value = Trim(line.substr(from, line.find(';', from) - from));
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  value = Trim(value);
  return true;
}

// A whole number of at most five digits; false for anything else.
bool SmallWholeNumber(const std::string& text, long& n) {
  // With at most five digits the value cannot exceed 99999, so std::stol cannot throw. A sign, a
  // blank or a decimal point is refused.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  n = std::stol(text);
  return true;
}

// A part file read line by line: leading blank lines skipped, then the header block up to
// the first blank line, then the body.
class PartReader {
 public:
  explicit PartReader(const std::string& path) : in_(path, std::ios::binary) {
    if (!in_) throw std::runtime_error(path + ": cannot be read");
  }
  bool Next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++count_;
    return true;
  }
  // Blank lines count too, so a count of 1 means that the line just read is the first of the file.
  int Count() const { return count_; }

 private:
  std::ifstream in_;
  int count_ = 0;
};

// The set is complete when Parts has Total entries. The map holds a number once, so a duplicate
// part cannot make up for a missing one.
struct PartSet {
  std::string Id;
  long Total = 0;
  std::map<long, std::size_t> Parts;  // number -> position in the file list
};

class Assembler {
 public:
  void Run();

 private:
  bool MakeFolders();
  void List();
  void Scan();
  void ScanFile(std::size_t index);
  void Take(std::size_t index, const PartialHeader& h);
  void Assemble(const PartSet& set);
  bool WriteJoined(const PartSet& set, std::ofstream& out, bool& pgp, std::string& tag);
  std::string Part(const PartSet& set, long number) const {
    return multi_ + "/" + files_[set.Parts.at(number)];
  }
  std::string TargetFolder(const std::string& tag) const;
  void MoveParts(const PartSet& set);
  void ForgetNewParts(const std::set<std::string>& moved) const;

  std::string mail_, inbox_, multi_, trashMulti_;
  std::vector<std::string> files_;
  std::vector<PartSet> sets_;
};

bool Assembler::MakeFolders() {
  // Without an inbox the other folders are not tried. Any failure ends the run before a message is
  // touched.
  bool ok = EnsureDirectory(inbox_);
  if (ok)
    for (const std::string& f : {mail_ + "/Trash", mail_ + "/Trash/Spam", trashMulti_, multi_})
      if (!EnsureDirectory(f)) ok = false;  // every one is tried
  if (!ok) LogEvent(Lang(LangId::MailFoldersUnusable), kCatGeneral, true, true);
  return ok;
}

// The parts folder in name order, letter case ignored, so that of two parts with the same id
// and number the same one is used on every run.
void Assembler::List() {
  for (const auto& p : ListMatching(multi_, "*.ML*")) files_.push_back(p.filename().string());
  std::stable_sort(files_.begin(), files_.end(),
                   [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  // Cutting after the sort keeps the same files on every run while the folder is unchanged.
  if (files_.size() > kMaxFiles) files_.resize(kMaxFiles);
}

void Assembler::Scan() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const std::string path = multi_ + "/" + files_[i];
    // Passed over are a file that has gone since the listing and an undecrypted part that has a
    // decrypted twin: with 12.ML0 and 12.ML1 present, only 12.ML1 is read.
    const bool passedOver =
        SafeDir(path).empty() || (Lower(SplitPath(path, 3)) == "ml0" &&
                                  !SafeDir(multi_ + "/" + SplitPath(path, 2) + ".ML1").empty());
    if (!passedOver) ScanFile(i);
    PumpEvents();
  }
}

void Assembler::ScanFile(std::size_t index) {
  PartReader in(multi_ + "/" + files_[index]);
  std::string line;
  bool inHeader = false;
  // Headers are collected first and taken only at the end, because one rejected header discards
  // the whole file, even after an accepted one.
  std::vector<PartialHeader> found;
  while (in.Count() < kMaxScanLines && in.Next(line)) {
    if (IsBlank(line)) {
      if (inHeader) break;
      continue;
    }
    inHeader = true;
    PartialHeader h;
    const PartialLine kind = ParsePartialHeader(line, h);
    if (kind == PartialLine::Rejected) return;
    if (kind == PartialLine::Accepted) found.push_back(h);
  }
  for (const PartialHeader& h : found) Take(index, h);
}

void Assembler::Take(std::size_t index, const PartialHeader& h) {
  for (PartSet& set : sets_) {
    if (set.Id != h.id) continue;
    // The first file seen fixes the set's total. Higher numbers are ignored, since with a total of
    // 3 the parts 1, 2 and 5 would otherwise count as complete and the lookup of part 3 would
    // throw.
    if (h.number <= set.Total) set.Parts[h.number] = index;  // a later file replaces an earlier
    return;
  }
  sets_.push_back(PartSet{h.id, h.total, {{h.number, index}}});
}

// Part 1's header block rewritten, then every part's body with blank lines kept only between
// text lines of the same part. False when a part file is gone.
bool Assembler::WriteJoined(const PartSet& set, std::ofstream& out, bool& pgp, std::string& tag) {
  for (long number = 1; number <= set.Total; ++number) {
    const std::string path = Part(set, number);
    if (SafeDir(path).empty()) return false;
    PartReader in(path);
    const bool decrypted = Lower(SplitPath(path, 3)) == "ml1";
    std::string line;
    bool more = in.Next(line);
    while (more && IsBlank(line)) more = in.Next(line);
    // True only when no blank line came before the header.
    const bool firstLineOfFile = in.Count() == 1;
    for (bool first = true; more && !IsBlank(line); first = false, more = in.Next(line)) {
      // The headers of the later parts are read past but not written.
      if (number != 1) continue;
      std::string rewritten;
      // If this header stayed, the joined message would itself be taken for a part.
      if (Lower(line).find(kPartialPrefix) != std::string::npos) continue;
      if (StartsNoCase(line, "subject: partial message"))
        line = "Subject: ---Assembled [" + std::to_string(set.Total) + " parts]---";
      // Only the decryption pass's own first line of a decrypted part names a reply block.
      else if (first && firstLineOfFile && decrypted &&
               AssembledSenderLine(line, SafeNow(), tag, rewritten))
        line = rewritten;
      out << line << kCrLf;
    }
    while (more && IsBlank(line)) more = in.Next(line);
    if (number == 1) {
      // When part 1's body opens with a content-type line, that block is the header of the inner
      // message. It is added to the outer header, before the blank line that ends it, so the
      // joined message gets its real content type.
      if (more && Lower(line).find("content-type:") != std::string::npos) {
        for (; more && !IsBlank(line); more = in.Next(line)) out << line << kCrLf;
        while (more && IsBlank(line)) more = in.Next(line);
      }
      out << kCrLf;
    }
    // Blank lines are written only once a text line follows in the same part. If part 1 ends with
    // "abc" and two blank lines, "def" from part 2 comes directly under "abc", so a PGP block
    // split between parts is not torn by blank lines.
    long heldBlank = 0;
    for (; more; more = in.Next(line)) {
      if (IsBlank(line)) {
        ++heldBlank;
        continue;
      }
      for (; heldBlank > 0; --heldBlank) out << kCrLf;
      if (line == "-----BEGIN PGP MESSAGE-----" || line == "-----BEGIN PGP SIGNED MESSAGE-----")
        pgp = true;
      out << line << kCrLf;
    }
    PumpEvents();
  }
  return true;
}

std::string Assembler::TargetFolder(const std::string& tag) const {
  // The inbox is the fallback throughout: for no tag, a record without "folder:", an empty name or
  // a folder that cannot be made.
  if (tag.empty()) return inbox_;
  LockNymRegistry();
  std::string value, record;
  int row = -1, column = -1;
  long start = -1;
  FindReplyBlock(tag, value, row, column, true, record, start);
  const std::size_t at = Lower(record).find("folder:");
  if (at == std::string::npos) return inbox_;
  // 7 is the length of "folder:"; the value ends with its line or with the record.
  const std::size_t from = at + 7;
  const std::size_t end = record.find_first_of("\r\n", from);
  const std::string folder =
      StripTrailingBackslash(ReplyBlockFolder(record.substr(from, end - from)));
  if (folder.empty() || !EnsureDirectory(folder)) return inbox_;
  return folder;
}

void Assembler::MoveParts(const PartSet& set) {
  auto& files = RealFileSystem();
  std::set<std::string> moved;  // names, lower case
  for (long number = 1; number <= set.Total; ++number) {
    const std::string stem = SplitPath(files_[set.Parts.at(number)], 2);
    // Both forms of a part must go. If only the .ML1 were moved, its .ML0 would no longer be
    // passed over and would count as a waiting part on the next run.
    for (const char* ext : {".ML0", ".ML1"}) {
      for (const auto& from : ListMatching(multi_, stem + ext)) {
        // A file of that name in the trash gives way; the part itself is only ever renamed
        // (or copied, then removed), so it is never lost on the way.
        const fs::path to = trashMulti_ + "/" + from.filename().string();
        std::string error;
        std::error_code ec;
        if ((fs::exists(to, ec) && !files.RemoveFile(to, error)) ||
            !MoveFile(files, from, to, error))
          throw std::runtime_error(from.string() + ": " + error);
        moved.insert(Lower(from.filename().string()));
      }
    }
    PumpEvents();
  }
  ForgetNewParts(moved);
}

// The parts folder's new-message list no longer names parts that went to the trash.
void Assembler::ForgetNewParts(const std::set<std::string>& moved) const {
  const std::string name = SafeDir(multi_ + "/" + NewMessageListName);
  if (name.empty() || moved.empty()) return;
  const fs::path list = fs::path(multi_) / name;
  std::string bytes, kept;
  // A list that cannot be read is left as it is, since writing back would lose its other entries.
  if (!ReadFileBytes(list, bytes)) return;
  for (const std::string& line : FileLines(bytes))
    if (!line.empty() && !moved.count(Lower(SplitPath(line, 1)))) kept += line + kCrLf;
  std::error_code ec;
  // A list with no names left is removed instead of being kept as an empty file.
  if (kept.empty())
    fs::remove(list, ec);
  else
    WriteFileAtomic(list, kept);
}

void Assembler::Assemble(const PartSet& set) {
  auto& st = St();
  SetStatus(st.StatusText, Lang(LangId::AssemblingSplitMessages));
  // The text is built in the work folder, so a half-written message never appears in a mail
  // folder.
  const std::string tmp = TempFileName(st.PData[PD::WorkFolder]);
  if (tmp.empty()) throw std::runtime_error("no temporary file in " + st.PData[PD::WorkFolder]);
  bool pgp = false, complete = false;
  std::string tag;
  try {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    complete = WriteJoined(set, out, pgp, tag);
    // Closing flushes the stream, so the test for a write error has to come after it.
    out.close();
    if (complete && out.fail()) throw std::runtime_error(tmp + ": cannot be written");
  } catch (...) {
    DeleteFiles(tmp);
    throw;
  }
  if (!complete) {  // a part vanished since the scan: this set waits for a later run
    DeleteFiles(tmp);
    return;
  }
  const std::string folder = TargetFolder(tag);
  const std::string target = folder + "/" + NewMessageStem(folder) + ".ML0";
  std::string error;
  if (!MoveFile(RealFileSystem(), tmp, target, error)) {
    DeleteFiles(tmp);
    throw std::runtime_error(target + ": " + error);
  }
  // The parts leave only when the joined message is in place. A failure before this point keeps
  // them for a later run.
  MoveParts(set);
  AppendToNewMessageList(target);
  const auto& cnf = st.Cnf[CnfSec::Retrieval];
  // With DecryptNew at 1 and PgpMessagesOnly at 0 every joined message is queued; with both at 1,
  // only one in whose body WriteJoined saw a PGP begin line.
  if (SafeVal(cnf[CnfRetrieval::DecryptNew]) == 1 &&
      (SafeVal(cnf[CnfRetrieval::PgpMessagesOnly]) == 0 || pgp))
    AddToDecryptQueue(target);
}

void Assembler::Run() {
  mail_ = StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  inbox_ = mail_ + "/Inbox";
  multi_ = mail_ + "/Multi";
  trashMulti_ = mail_ + "/Trash/Multi";
  if (!MakeFolders()) return;
  try {
    List();
    if (files_.empty()) return;
    Scan();
  } catch (const std::exception& e) {
    // A read error in any part file ends the run here, before any set is assembled.
    LogEvent(Lang(LangId::SplitPartsUnreadable) + kCrLf + "      " + e.what(), kCatGeneral, true,
             true);
    return;
  }
  try {
    // Incomplete sets stay in the folder until their missing parts arrive. An exception from one
    // set also leaves the sets after it for a later run.
    for (const PartSet& set : sets_)
      if (static_cast<long>(set.Parts.size()) == set.Total) Assemble(set);
  } catch (const std::exception& e) {
    LogEvent(Lang(LangId::AssemblyFailed) + kCrLf + "      " + e.what(), kCatGeneral, true, true);
  }
}

}  // namespace

PartialLine ParsePartialHeader(const std::string& line, PartialHeader& header) {
  if (!StartsNoCase(line, kPartialPrefix)) return PartialLine::Other;
  std::string number, total;
  // All three parameters must be on this one line. The header may be partly filled when the result
  // is Rejected, so its values count only after Accepted.
  if (!ParameterValue(line, "id=", header.id) || !ParameterValue(line, "number=", number) ||
      !ParameterValue(line, "total=", total))
    return PartialLine::Rejected;
  // The order matters: the numbers are compared only after both have been parsed. Part 0, part 4
  // of 3 and a total of 40000 are all rejected, the last because five digits reach beyond
  // kMaxTotal.
  if (header.id.empty() || !SmallWholeNumber(number, header.number) ||
      !SmallWholeNumber(total, header.total) || header.number < 1 || header.number > header.total ||
      header.total > kMaxTotal)
    return PartialLine::Rejected;
  return PartialLine::Accepted;
}

bool AssembledSenderLine(const std::string& line, double now, std::string& tag,
                         std::string& rewritten) {
  // "From *@ZVL2.Decrypt *:*", letter case counting.
  if (line.rfind("From ", 0) != 0) return false;
  const std::string domain = std::string(DecryptSenderDomain) + " ";
  const std::size_t at = line.find(domain, 5);
  if (at == std::string::npos || line.find(':', at + domain.size()) == std::string::npos)
    return false;
  const std::size_t dot = line.find('.');
  tag = Trim(line.substr(5, dot == std::string::npos ? std::string::npos : dot - 5));
  rewritten = line.substr(0, at) + AssembledSenderDomain + " " + FormatMailDate(1, now);
  return true;
}

// Each call uses a fresh Assembler, so no file list or set is carried over from an earlier run.
void AssemblePartialMessages() { Assembler().Run(); }

}  // namespace zvl
