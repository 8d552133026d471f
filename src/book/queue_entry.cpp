/*
 * Turns outgoing packets into pairs of files in the queue folder and brings them under the names
 * the queue list looks for. AddQueueEntry reads a body file or a set of Mixmaster outputs and
 * passes each packet to an EntryWriter, which writes the pair under held names and, for a direct
 * call, renames it at once. Held pairs wait for CommitQueueEntries, which renames a whole run
 * under one marker file. A failure in either path removes what was written and comes back as text.
 * The caller's base and number carry a run from one call to the next.
 */
#include "book/queue_entry.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "book/queue_files.h"
#include "core/language.h"
#include "core/queue_recovery.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr char kMarker[] = "ZVL2_QMAIL";
constexpr int kUnixProfile = 15;

// A failure that ends the call with a text of its own.
struct EntryFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string QueueFolder() {
  return StripTrailingBackslash(St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder]);
}

// Tries names until no file in the folder begins with one. The wildcard comes right after the
// base, so a file with any entry number or extension rules the name out.
std::string NewBase() {
  for (;;) {
    std::string base = RandomName(4);
    if (SafeDir(QueueFolder() + "/" + base + "*").empty()) return base;
  }
}

void Write(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!WriteFileAtomic(path, bytes, &error, 0600)) throw std::runtime_error(path + ": " + error);
}

void Rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw std::runtime_error(from + ": " + ec.message());
}

// The commit marker, whole before its name appears (core/queue_recovery.h).
bool WriteCommitMarker(FileSystem& files, const std::string& marker, int count,
                       std::string& error) {
  // The text goes into a temporary file in the queue folder itself, so that giving it the marker's
  // name is a rename within one folder. For three entries it holds ZVL2_QCOMMIT and 3 on two
  // lines.
  const fs::path copy = CreateTempFile(QueueFolder());
  if (copy.empty()) {
    error = QueueFolder() + ": no file can be made";
    return false;
  }
  const std::string text = std::string("ZVL2_QCOMMIT") + kCrLf + std::to_string(count) + kCrLf;
  if (WriteFileAtomic(copy, text, &error, 0600) && files.Rename(copy, marker, error)) return true;
  // A separate error code is used here, so that the reason already in error survives the removal
  // of the copy.
  std::error_code ec;
  fs::remove(copy, ec);
  return false;
}

// Every file of a run whose commit failed: the control files first, so that no entry can be
// listed while its body goes, the marker last (until then a restart removes the rest).
void RemoveRun(FileSystem& files, const std::string& base, int count, const std::string& marker) {
  // Errors of single removals are dropped, because the caller reports the step that made the
  // commit fail. With two entries the order is both .Q0, both .Q1, both .T0, both .T1.
  std::string ignored;
  for (const char* letter : {kQueuedLetter, kHeldLetter})
    for (int part : {0, 1})
      for (int n = 1; n <= count; ++n)
        if (files.Stat(QueueFilePath(QueueEntryPath(base, n), letter, part)).exists)
          files.RemoveFile(QueueFilePath(QueueEntryPath(base, n), letter, part), ignored);
  if (!marker.empty()) files.RemoveFile(marker, ignored);
}

// The lines of a Mixmaster output file, without their line ends.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t lf = bytes.find('\n', start);
    std::string line =
        bytes.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

// Writes the entries of one AddQueueEntry call. The base and number are references to the caller's
// variables and must outlive the writer; written_ counts this call's entries alone, so Undo can't
// reach those of earlier calls.
class EntryWriter {
 public:
  EntryWriter(std::string& base, int& number, bool held, const std::string& label,
              const std::string& origin, const std::string& headerText)
      : base_(base),
        number_(number),
        held_(held),
        label_(label),
        origin_(origin),
        headers_(headerText) {}

  // Writes the next entry of the run.
  void Add(const std::string& recipientLine, const std::string& body) {
    // Both counters rise before the first write, so that an entry that fails halfway is also
    // covered by Undo.
    ++number_;
    ++written_;
    const std::string entry = QueueEntryPath(base_, number_);
    Write(QueueFilePath(entry, kHeldLetter, 1), body);
    Write(QueueFilePath(entry, kHeldLetter, 0),
          QueueControlText(SafeNow(), label_, origin_, recipientLine, headers_));
    if (held_) return;
    Rename(QueueFilePath(entry, kHeldLetter, 1), QueueFilePath(entry, kQueuedLetter, 1));
    Rename(QueueFilePath(entry, kHeldLetter, 0), QueueFilePath(entry, kQueuedLetter, 0));
  }

  // Deletes every entry this writer began and gives the run its number back.
  void Undo() {
    // Goes backwards from the last number. If the run stood at 4 and the second Add fails, number_
    // is 6 and written_ is 2: entries 6 and 5 are deleted and number_ is 4 again. The wildcard
    // covers held and queued names alike.
    for (; written_ > 0; --written_, --number_) DeleteFiles(QueueEntryPath(base_, number_) + ".*");
  }

 private:
  std::string& base_;
  int& number_;
  bool held_;
  std::string label_, origin_, headers_;
  int written_ = 0;
};

std::string ReadOrThrow(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw std::runtime_error(path + ": cannot be read");
  return bytes;
}

void AddMixmasterOutput(EntryWriter& writer, const std::string& file) {
  const std::vector<std::string> lines = Lines(ReadOrThrow(file));
  // The search starts at the second line, since the first must be the recipient line. Lines
  // between the two are dropped: "To: a", "x", "::", "b" gives cut 2 and a body of "::" and "b".
  std::size_t cut = 1;
  while (cut < lines.size() && lines[cut] != "::") ++cut;
  // The test for no lines must come first, because lines[0] does not exist for an empty file.
  if (lines.empty() || lines[0].rfind("To: ", 0) != 0 || cut >= lines.size())
    throw EntryFailure(Lang(LangId::MixmasterOutputCannotQueued) + "\r" +
                       Lang(LangId::MixmasterOutputLacksToLine));
  std::string body = std::string("::") + kCrLf;
  for (std::size_t i = cut + 1; i < lines.size(); ++i) body += lines[i] + kCrLf;
  writer.Add(lines[0], body);
  DeleteFiles(file);
}

void AddMixmasterOutputs(EntryWriter& writer, const std::string& source) {
  std::error_code ec;
  // A file at the plain path is taken alone as index 0. Otherwise counting starts at .1 and ends
  // at the first number without a file.
  const bool plain = fs::is_regular_file(source, ec);
  for (int index = plain ? 0 : 1;; ++index) {
    const std::string file = index == 0 ? source : source + "." + std::to_string(index);
    if (!fs::is_regular_file(file, ec)) return;
    AddMixmasterOutput(writer, file);
    if (index == 0) return;  // an output at the plain path is the only one
  }
}

}  // namespace

std::string QueueProfileLabel(int profile) {
  if (profile == kUnixProfile) return "UNIX";
  const std::string nick =
      profile >= 0 && profile < kUnixProfile
          ? St().UserProf[static_cast<std::size_t>(UserProfRow::SendFirst + profile)][SendCol::Name]
          : std::string();
  // Trim serves the test only; a nickname that isn't blank is returned with its own blanks.
  // Profile 0 without a nickname gives "1".
  return Trim(nick).empty() ? std::to_string(profile + 1) : nick;
}

std::string QueueControlText(double created, const std::string& label, const std::string& origin,
                             const std::string& recipientLine, const std::string& headerText) {
  std::string text = std::string(kMarker) + kCrLf + "#" + GeneralDateText(created) + "#" + kCrLf +
                     label + kCrLf + origin + kCrLf;
  for (int i = 0; i < 5; ++i) text += kCrLf;
  return text + recipientLine + kCrLf + headerText + kCrLf;
}

std::string QueueEntryPath(const std::string& base, int number) {
  // Pads to four digits: 7 gives "0007", and 42 gives "00042", of which the last four, "0042", are
  // kept.
  std::string digits = "000" + std::to_string(number);
  return QueueFolder() + "/" + base + digits.substr(digits.size() - 4);
}

std::string AddQueueEntry(const std::string& bodySource, const std::string& recipient,
                          const std::string& headerText, const std::string& origin, int sourceKind,
                          int profile, std::string& base, int& number, bool held) {
  if (base.empty()) base = NewBase();
  auto& cell = St().book.QueueBaseInProgress[kDirectQueueCell];
  // Only a direct call marks its base as in progress here; for held entries CommitQueueEntries
  // sets the cell of its own slot.
  if (!held) cell = base;
  EntryWriter writer(base, number, held, QueueProfileLabel(profile), origin, headerText);
  std::string failure;
  try {
    if (sourceKind == queuesource::BodyFile) {
      // The file is read before Add is entered, so an unreadable source raises no entry number.
      writer.Add("To: " + recipient, ReadOrThrow(bodySource));
      DeleteFiles(bodySource);
    } else {
      AddMixmasterOutputs(writer, bodySource);
    }
  } catch (const EntryFailure& e) {
    failure = e.what();
  } catch (const std::exception& e) {
    failure = Lang(LangId::UnexpectedError) + "\r" + e.what();
  }
  if (!failure.empty()) {
    writer.Undo();
    DeleteFiles(bodySource);
    // Removes numbered Mixmaster outputs too, including those the loop had not reached.
    if (sourceKind != queuesource::BodyFile) DeleteFiles(bodySource + ".*");
  }
  if (!held) cell.clear();
  return failure;
}

std::string CommitQueueEntries(const std::string& base, int count, int slot) {
  // A slot outside the range below kDirectQueueCell records nothing, and the commit goes on
  // without it.
  if (slot >= 0 && slot < static_cast<int>(kDirectQueueCell))
    St().book.QueueBaseInProgress[static_cast<std::size_t>(slot)] = base;
  FileSystem& files = St().book.queueFiles ? *St().book.queueFiles : RealFileSystem();
  const std::string marker = QueueCommitMarkerPath(QueueFolder(), base);
  std::string error;
  // One file of an entry from its held name to its committed one.
  auto commit = [&](const std::string& entry, int part) {
    const std::string from = QueueFilePath(entry, kHeldLetter, part);
    std::string why;
    if (files.Rename(from, QueueFilePath(entry, kQueuedLetter, part), why)) return true;
    error = from + ": " + why;
    return false;
  };
  // Stays false until the marker has its name, also if writing it throws. RemoveRun then gets an
  // empty path and leaves the marker alone.
  bool marked = false;
  try {
    marked = WriteCommitMarker(files, marker, count, error);
    bool ok = marked;
    // The first failed rename stops the run, and a body that can't be renamed keeps its control
    // file under the held name.
    for (int n = 1; ok && n <= count; ++n)
      ok = commit(QueueEntryPath(base, n), 1) && commit(QueueEntryPath(base, n), 0);
    // A marker that can't be removed counts as a failed commit, so even entries already renamed
    // are taken back below.
    if (ok && files.RemoveFile(marker, error)) return {};
  } catch (const std::exception& e) {
    error = e.what();
  }
  RemoveRun(files, base, count, marked ? marker : std::string());
  return Lang(LangId::UnexpectedError) + "\r" + error;
}

}  // namespace zvl
