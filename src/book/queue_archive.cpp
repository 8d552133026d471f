// The archive record of a queued message (a message file of the mail store, or a record
// appended to a text file), the archive copy of the book with its replay files, and what
// happens to the book's replay files when a Queue run succeeds.
#include <filesystem>
#include <fstream>

#include "book/book_document.h"
#include "book/book_file.h"
#include "book/queue_stages.h"
#include "chain/hop_text.h"
#include "core/language.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/text_basics.h"
#include "core/user_prof_cells.h"
#include "core/util.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

// The archive type whose record holds the head alone, without the message text.
constexpr int kLogOnly = 6;

// Types 1 to 4 write a new message file for each record; the other non-zero types append to one
// text file.
bool MessageFileType(int type) { return type >= 1 && type <= 4; }
// These types also get a copy of the book and its replay files beside the record.
bool BookCopyType(int type) { return type == 1 || type == 3; }

std::string QueuedVia(int profile) {
  // Profile 15 has a fixed name and no lookup; the others read row 15 + profile, so profile 3
  // reads row 18.
  return profile == 15 ? "UNIX"
                       : St().UserProf[static_cast<std::size_t>(15 + profile)][SendCol::Name];
}

// Builds the record's header block. Optional lines appear only when they have a value, and the
// empty line at the end separates the head from the text that ArchiveStep writes after it.
std::string RecordHead(const QueueRun& run, const BookDocument& doc) {
  std::string h = PseudoSenderLine(ArchiveSenderAddress, SafeNow()) + kCrLf;
  h += "ZVL-Book: " + doc.Path() + kCrLf;
  h += "ZVL-Queued-Via: " + QueuedVia(run.Profile) + kCrLf;
  if (!BookReplayFiles(BookBase(doc)).empty()) h += "ZVL-Replay: " + BookBase(doc) + "._*" + kCrLf;
  h += "Date: " + FormatMailDate(0, SafeNow()) + kCrLf;
  h += "To: " + run.Destination + kCrLf;
  if (!run.Nym.empty()) h += "From: " + run.Nym + kCrLf;
  if (!run.Subject.empty()) {
    h += "Subject: " + run.Subject;
    if (run.PartCount > 1)
      h += "  [" + std::to_string(run.PartCount) + " " + Lang(LangId::Parts) + "]";
    h += kCrLf;
  }
  h += run.ExtraHeaders + run.MovedHeaders;
  h += std::string("ZVL-Attachments: ") + kCrLf;
  // Row 0 is the message body and rows 1 to AttachmentCount are the attachments, hence the <=. The
  // size test covers a table with fewer rows than that, even an empty one.
  for (int r = 0; r <= run.AttachmentCount && r < static_cast<int>(run.PartTable.size()); ++r) {
    const PartRow& row = run.PartTable[r];
    h += "     " + (r == 0 ? std::string("Message Body") : row.Path) + kCrLf;
    h += "          Encode- " + row.Method + kCrLf;
    if (!row.EncryptKey.empty()) h += "          Encrypt- " + row.EncryptKey + kCrLf;
    if (!row.SignKey.empty()) h += "          Sign-    " + row.SignKey + kCrLf;
  }
  if (run.HopCount > 0) {
    h += (run.ChainType == 0 ? "ZVL-Cypherpunk: " : "ZVL-Mixmaster: ") + std::string(kCrLf);
    for (int i = 0; i < run.HopCount; ++i) {
      // The names drawn for the hops are shown only for a single packet; otherwise the hop names
      // stand as chosen. A hop chosen as "auto" and drawn as "abc" is listed as "abc*".
      const bool drawn = run.PacketTotal == 1 && i < static_cast<int>(run.ResolvedHops.size());
      std::string name = drawn ? run.ResolvedHops[i] : run.HopNames[i];
      if (drawn && Lower(run.HopNames[i]) == "auto") name += "*";
      // In a Mixmaster chain only the last hop is listed with more than its name: of 3 hops, 0 and
      // 1 are name only.
      const bool nameOnly = run.ChainType == 1 && i < run.HopCount - 1;
      h += "     " + FormatHopLine(name, run.HopDirectives[i], nameOnly) + kCrLf;
    }
  }
  if (run.ChainType == 1 && run.Chains != 1) h += "ZVL-Chains: " + Num(run.Chains) + kCrLf;
  if (run.PartCount > 1)
    h += "ZVL-Parts: " + std::to_string(run.PartCount) + "   @ " + Num(run.SplitSize) + " " +
         Lang(LangId::Bytes) + kCrLf;
  if (run.ChainType == 1 && run.PacketTotal > 1)
    h += "ZVL-Packets: " + std::to_string(run.PacketTotal) + kCrLf;
  return h + kCrLf;
}

// The record file: a new message file of the folder, or the text file appended to.
std::string RecordPath(const QueueRun& run, bool& separate) {
  separate = false;
  if (MessageFileType(run.ArchiveType)) {
    const std::string folder = StripTrailingBackslash(run.ArchiveTarget);
    return folder + "/" + NewMessageStem(folder) + ".ML0";
  }
  // True only if the text file is there already, so that a gap is put before the new record. This
  // must be found out before ArchiveStep creates the file.
  separate = !SafeDir(run.ArchiveTarget).empty();
  return run.ArchiveTarget;
}

void BookCopy(QueueRun& run, BookDocument& doc, const std::string& record) {
  // The book copy and the replay copies share the record's stem and differ only in extension,
  // which ties them to their record.
  const std::string stem = SplitPath(record, 0) + SplitPath(SplitPath(record, 1), 2);
  if (SaveBook(doc, stem + ".BK", 1)) {
    std::error_code ec;
    // Only the owner may read or write the copy; a failure to set this lands in ec and does not
    // stop the run.
    fs::permissions(stem + ".BK", fs::perms::owner_read | fs::perms::owner_write, ec);
  }
  for (const std::string& replay : run.ReplayFiles)
    CopyPrivate(replay, stem + "." + SplitPath(replay, 3));
  // Remembered for ReplayFileStep, which points the book's slot at this copy; ArchiveStep
  // therefore has to run first.
  if (doc.BKData[11] != "True" && !run.Nym.empty() && doc.BKData[12] == "True")
    run.ArchivedBook = stem + ".BK";
}

}  // namespace

StageOutcome ArchiveStep(QueueRun& run, BookDocument& doc) {
  if (run.Mode != queuemode::Queue || run.ArchiveType == 0) return StageOutcome::Go;
  doc.lblStat = Lang(LangId::WritingArchiveRecord);
  // Set in advance and cleared only at the end, so an exception from any step between leaves the
  // fitting message in place.
  run.ErrorText = Lang(LangId::ArchiveRecordCouldNotWritten);
  bool separate = false;
  const std::string record = RecordPath(run, separate);
  CreatePrivateFile(record);
  std::ofstream out(record, std::ios::binary | std::ios::app);
  if (!out) throw std::runtime_error("cannot open " + record);
  if (separate) out << kCrLf << kCrLf << kCrLf << kCrLf;
  out << RecordHead(run, doc);
  // Row 0's path is empty when a message has attachments but no text; the record is then just the
  // head, and no book copy is made.
  const std::string text = run.PartTable.empty() ? "" : run.PartTable[0].Path;
  const bool withText = !text.empty() && !SafeDir(text).empty() && run.ArchiveType != kLogOnly;
  if (withText) {
    std::ifstream in(text, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // getline cuts at the line feed, so a carriage return is dropped here and each line ends in
      // exactly one CR LF, whatever the source used.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << line << kCrLf;
    }
    if (in.bad()) throw std::runtime_error("cannot read " + text);
  }
  // Closing writes out what is still buffered, so a full disk may show only now; the stream is
  // tested after it.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + record);
  if (withText && BookCopyType(run.ArchiveType)) BookCopy(run, doc, record);
  run.ErrorText.clear();
  return StageOutcome::Go;
}

void ReplayFileStep(QueueRun& run, BookDocument& doc) {
  if (run.Mode != queuemode::Queue) return;
  // With a nym and BKData[12] "True", type 2 keeps the replay files, while types 1 and 3 let them
  // go because those types archive copies. BKData[11] "True" keeps them in every case.
  const bool keep = doc.BKData[11] == "True" || (!run.Nym.empty() && doc.BKData[12] == "True" &&
                                                 !BookCopyType(run.ArchiveType));
  if (keep) return;
  DeleteBookReplayFiles(BookBase(doc));
  // Only slots 0 to 9 are redirected; the refresh follows the new path so that the book's state is
  // worked out from it.
  if (!run.ArchivedBook.empty() && doc.slot >= 0 && doc.slot < 10) {
    St().BookPaths[static_cast<std::size_t>(doc.slot)] = run.ArchivedBook;
    doc.RefreshBookState();
  }
}

}  // namespace zvl
