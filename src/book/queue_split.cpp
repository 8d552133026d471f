// The part loop of a queueing run: the split of a large message into numbered part files, the
// header text of every part, the nym wrapping (signed with the nym's key, encrypted to the nym
// server's "send" address) and, in Replay mode, the parts taken from the replay files. Every
// part then goes through the chain stage of its own.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "book/book_document.h"
#include "book/hop_preview_request.h"
#include "book/queue_headers.h"
#include "book/queue_stages.h"
#include "core/codecs.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "nym/nym_state.h"
#include "pgp/key_combo.h"
#include "pgp/pgp_decrypt.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

// Bounds both the estimated parts of a split and the search for numbered replay files.
constexpr int kMaxParts = 256;

// Reads CR LF (or LF) lines one by one.
class LineReader {
 public:
  explicit LineReader(const std::string& path) : in_(path, std::ios::binary) {
    if (!in_) throw std::runtime_error("cannot read " + path);
    // Reads one line ahead, so HasLine can tell that the file has ended before Take is called.
    Advance();
  }
  bool HasLine() const { return has_; }
  // Call only while HasLine is true; the line after it is fetched before this one is returned.
  std::string Take() {
    std::string line = std::move(next_);
    Advance();
    return line;
  }

 private:
  void Advance() {
    has_ = static_cast<bool>(std::getline(in_, next_));
    // The writers put kCrLf after each line, so a CR left here would be doubled.
    if (has_ && !next_.empty() && next_.back() == '\r') next_.pop_back();
    // The end of the file also clears has_. Without this test a read error would look like a
    // shorter message.
    if (!has_ && in_.bad()) throw std::runtime_error("read error");
  }
  std::ifstream in_;
  std::string next_;
  bool has_ = false;
};

std::ofstream OpenOut(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  return out;
}

void CloseOut(std::ofstream& out, const std::string& path) {
  // Closing flushes the buffer, so a full disk may show only now; the state is tested after it.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteMovedBlock(std::ofstream& out, const QueueRun& run) {
  if (!run.MovedHeaders.empty()) out << "##" << kCrLf << run.MovedHeaders << kCrLf;
}

std::string SplitPartPath(const QueueRun& run, int k) {
  // Keeps the last three digits: 7 gives "007" from "007", 12 gives "012" from "0012", and 255
  // gives "255" from "00255".
  const std::string digits = "00" + std::to_string(k);
  return run.SplitBase + "." + digits.substr(digits.size() - 3);
}

void WriteSplitParts(QueueRun& run) {
  LineReader in(run.MessageFile);
  int k = 0;
  // The body runs at least once, so an empty message still yields one part file.
  do {
    const std::string path = SplitPartPath(run, k);
    CreatePrivateFile(path);
    std::ofstream out = OpenOut(path);
    WriteMovedBlock(out, run);
    // The message's own MIME header goes into the first part only. PartSubject later replaces
    // run.MimeHeader with a message/partial header, so it has to be saved here.
    if (k == 0 && !run.MimeHeader.empty()) out << run.MimeHeader << kCrLf;
    // The size is tested before a line is written and lines are not cut, so a part can pass the
    // limit by its last line. With a SplitSize of 1000 and 990 bytes written, a 100-byte line
    // still goes in and the next one starts a new part.
    while (in.HasLine() && static_cast<double>(out.tellp()) <= run.SplitSize)
      out << in.Take() << kCrLf;
    CloseOut(out, path);
    ++k;
  } while (in.HasLine());
  // The real count, which can differ from the estimate shown to the user because parts end at line
  // ends.
  run.PartCount = k;
}

// Step 1: the split, or the "##" block put before an unsplit message.
StageOutcome SplitStep(QueueRun& run, BookDocument& doc) {
  const double size = static_cast<double>(FileBytes(run.MessageFile));
  // Up to 16 bytes over the size are let through unsplit: with 10000, a message of 10016 bytes
  // stays whole and one of 10017 is split.
  if (run.Split == 1 && size > run.SplitSize + 16) {
    // Rounds up: 25000 / 10000 is 2.5, which becomes 3.49999 and then 3, while an exact 2 becomes
    // 2.99999 and stays 2.
    const double estimate = std::floor(size / run.SplitSize + 0.99999);
    if (estimate > kMaxParts) {
      DeleteFiles(run.MessageFile);
      return StageFailed(run, Lang(LangId::MoreThan256Parts));
    }
    const std::string question = Lang(LangId::MessageLargerThanSplitSize) + "\r\r " +
                                 Num(estimate) + " X " + Num(run.SplitSize) + " " +
                                 Lang(LangId::Bytes);
    const bool ok =
        MsgBox(question, mb::OKCancel | mb::Question, Lang(LangId::RemailerWarning)) == mb::OK;
    // The window may have been closed while the question was open, so this is checked before the
    // status label is written.
    if (!ok || WindowGone(doc)) {
      DeleteFiles(run.MessageFile);
      return StageOutcome::Silent;
    }
    doc.lblStat = Lang(LangId::SplittingMessage) + "[ " + Num(estimate) + "]";
    do {
      run.SplitBase = run.WorkFolder + "/" + RandomName(5);
    } while (!SafeDir(run.SplitBase + ".*").empty());
    WriteSplitParts(run);
    DeleteFiles(run.MessageFile);
    return StageOutcome::Go;
  }
  run.PartCount = 1;
  // Tells QueuePartFile that MessageFile is still the source.
  run.SplitBase = kNoSplitBase;
  if (!run.MovedHeaders.empty()) {
    // The block has to stand before the text, so the message is written anew behind it. The old
    // file goes only after the new one has closed without error.
    const std::string copy = TempFileName(run.WorkFolder);
    if (copy.empty()) return StageFailed(run, Lang(LangId::UnableWriteMessageTextFile));
    std::ofstream out = OpenOut(copy);
    WriteMovedBlock(out, run);
    LineReader in(run.MessageFile);
    while (in.HasLine()) out << in.Take() << kCrLf;
    CloseOut(out, copy);
    DeleteFiles(run.MessageFile);
    run.MessageFile = copy;
  }
  return StageOutcome::Go;
}

// Step 2: the key that signs the nym messages and its passphrase.
void NymKeyStep(QueueRun& run) {
  run.NymKey.clear();
  const auto& nyms = St().Nyms;
  // The first row with an empty address ends the table; rows after it are not looked at.
  for (std::size_t i = 0; i < nyms.size() && !nyms[i][NymsCol::Address].empty(); ++i)
    if (nyms[i][NymsCol::Address] == run.Nym) {
      run.NymKey = LeftOf(nyms[i][NymsCol::AccountKey], " ");
      break;
    }
  // Used when the nym is not in the table or its row has no account key: the nym address itself
  // then names the key.
  if (run.NymKey.empty()) run.NymKey = run.Nym;
  // Replaces the passphrase that signed the message parts, since the nym key can be another one.
  // It is fetched once and serves every part of the loop.
  run.SignPassphrase = GetKeyPassphrase(run.NymKey);
}

// Step 3: how many parts a Replay run sends.
void ReplayPartCount(QueueRun& run, BookDocument& doc) {
  doc.mousePointer = 13;
  doc.tabBookEnabled = true;
  doc.fraBookEnabled = {true, true};
  // A single whole replay file takes precedence over numbered ones, and PartPass makes the same
  // choice.
  if (ReplayFileExists(ReplayPath(doc, "@@"))) {
    run.PartCount = 1;
    return;
  }
  int n = 0;
  while (n < kMaxParts && ReplayFileExists(ReplayPath(doc, ReplayCode(n)))) ++n;
  run.PartCount = std::max(n, 1);
}

// The result keeps the "@", so "send" or "config" can be put straight before it. The nym must
// contain an "@", or substr throws.
std::string NymDomain(const QueueRun& run) { return run.Nym.substr(run.Nym.find('@')); }

std::string PartSubject(QueueRun& run) {
  std::string subject = run.Subject;
  if (run.PartCount > 1) {
    if (run.IsMime) {
      // Each part carries the same id and its own number from 1, by which the receiver joins them:
      // PartIndex 2 of 5 gives number=3 and total=5. The header is set anew in each pass.
      run.MimeHeader = "Content-Type: message/partial; id=\"" + run.PartId +
                       "\"; number=" + std::to_string(run.PartIndex + 1) +
                       "; total=" + std::to_string(run.PartCount) + kCrLf;
    } else {
      subject +=
          " (" + std::to_string(run.PartIndex + 1) + "/" + std::to_string(run.PartCount) + ")";
    }
  }
  // Comes after the "(3/5)" suffix is added, so the subject is encoded as a whole.
  if (HasBinaryChar(subject)) subject = EncodeHeaderWordQ(subject);
  return subject;
}

// Steps 5.3 to 5.6: the part's header text and its file (with the nym header first).
void QueuePartFile(QueueRun& run) {
  // Once split, the message file is gone: the parts are read whatever their count (a message
  // just above the split size can fit one part when its last line crosses the size).
  const bool split = !run.SplitBase.empty() && run.SplitBase != kNoSplitBase;
  // Either way the source is deleted at the end of this method, so it can run only once for each
  // part.
  const std::string source = split ? SplitPartPath(run, run.PartIndex) : run.MessageFile;
  const std::string subject = PartSubject(run);
  run.EntryHeaders = Trim(subject).empty() ? "" : "Subject: " + subject + kCrLf;
  run.EntryHeaders += run.ExtraHeaders;
  if (!run.MimeHeader.empty())
    run.EntryHeaders += std::string("MIME-Version: 1.0") + kCrLf + run.MimeHeader;
  run.PartFile = TempFileName(run.WorkFolder);
  if (run.PartFile.empty()) throw std::runtime_error(Lang(LangId::UnableWriteMessageTextFile));
  std::ofstream out = OpenOut(run.PartFile);
  if (!run.Nym.empty()) {
    out << "From: " << LeftOf(run.Nym, "@") << kCrLf << "To: " << run.Destination << kCrLf;
    if (!run.NymCommands.empty()) out << "Nym-Commands: " << run.NymCommands << kCrLf;
    out << run.EntryHeaders << kCrLf;
    // For a nym message the headers now stand inside the file that will be encrypted; left here,
    // they would also travel outside it.
    run.EntryHeaders.clear();
  }
  {
    // The inner block closes the source before it is deleted.
    LineReader in(source);
    while (in.HasLine()) out << in.Take() << kCrLf;
  }
  // Must succeed before the source is deleted, as the source is the only other copy of the part.
  CloseOut(out, run.PartFile);
  DeleteFiles(source);
}

// The cancel clean-up of the nym wrapping: this part's files, the split parts, the run's held
// entries and the replay files this run wrote.
StageOutcome NymCancel(QueueRun& run, const BookDocument& doc) {
  DeleteFiles(run.PartFile);
  DeleteSplitParts(run);
  DeleteFiles(run.NymPacket);
  DeleteHeldEntries(run);
  DeleteRunReplayFiles(run, doc);
  return StageOutcome::Silent;
}

// The nym message signed and encrypted: NymPacket; false when it could not be made.
bool MakeNymPacket(QueueRun& run, long long& size) {
  std::string signer = run.NymKey;
  const std::string output = PgpEncryptFile(run.PartFile, run.PartRecipient, 1, run.StageError,
                                            signer, run.SignPassphrase, 0, 0);
  // Cleared first, so that after a failure no packet of an earlier part is taken for this one.
  run.NymPacket.clear();
  if (output.empty()) return false;
  const std::string copy = TempFileName(run.WorkFolder);
  bool complete = false;
  if (!copy.empty()) {
    std::ifstream in(output, std::ios::binary);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    complete = in && out && CopyArmorRewriteVersion(out, in, true);
    out.close();
    // Tested again after close, because the last bytes may fail only when they are flushed.
    complete = complete && static_cast<bool>(out);
  }
  DeleteFiles(output);
  if (!complete) {
    DeleteFiles(copy);
    return false;
  }
  run.NymPacket = copy;
  // Keeps the larger of the plain part and the packet, so the size limit is judged by the worse
  // case.
  size = std::max(size, FileBytes(copy));
  return true;
}

// Step 5.8.8: the nym server's size limit; false when the user cancels.
bool NymSizeAccepted(QueueRun& run, const RemailerInfo& server, long long size) {
  const double limit = NymSizeLimit(server.caps);
  if (!NymTooLarge(limit, size)) return true;
  const std::string text = Lang(LangId::MessageMayTooLargeRemailer) + " " + run.NymServerName +
                           " <" + server.address + ">\r\r" + Lang(LangId::Size) + ": " +
                           Num(static_cast<double>(size + 1024)) + "\r" + Lang(LangId::SizeLimit) +
                           ": " + Num(limit);
  return MsgBox(text, mb::OKCancel | mb::Question, Lang(LangId::RemailerCapabilityWarning)) ==
         mb::OK;
}

// Step 5.8: the nym wrapping of the part.
StageOutcome NymWrap(QueueRun& run, BookDocument& doc) {
  doc.lblStat = Lang(LangId::WrappingMessageNymServer);
  long long size = FileBytes(run.PartFile);
  // Both addresses are on the nym's domain: the packet is sent to "send", while "config" below is
  // the name looked up in the remailer directory.
  run.PartRecipient = "send" + NymDomain(run);
  if (!MakeNymPacket(run, size)) {
    DeleteFiles(run.PartFile);
    DeleteSplitParts(run);
    return StageFailed(run, run.StageError);
  }
  std::string server = "config" + NymDomain(run);
  RemailerInfo info;
  // Stands when the lookup finds nothing; the size check is then skipped, as no capabilities are
  // known.
  run.NymServerName = server;
  if (FindRemailer(server, -1, info)) {
    run.NymServerName = info.name;
    const bool ok = NymSizeAccepted(run, info, size);
    if (!ok || WindowGone(doc)) return NymCancel(run, doc);
  }
  if (run.Preview) {
    HopPreviewRequest req;
    req.stageTitle = Lang(LangId::NymMessage);
    req.statusText = Lang(LangId::NymMessage) + "   " + run.PartStatus;
    req.hopText = run.NymServerName;
    req.kind = -1;
    req.headerText = "To: " + run.PartRecipient + kCrLf;
    req.bodyFile = run.PartFile;
    const int answer = St().book.hopPreview->Show(req);
    doc.mousePointer = 13;
    // Answers 2 and -1 cancel the run. Answer 1 goes on and turns the preview off for the
    // remaining parts too; other answers go on and keep it.
    if (answer == 2 || answer == -1 || WindowGone(doc)) return NymCancel(run, doc);
    if (answer == 1) run.Preview = false;
  }
  // The readable part file had to last until here because the preview shows it.
  DeleteFiles(run.PartFile);
  run.PartFile = run.NymPacket;
  // The packet now belongs to PartFile alone, so a later clean-up does not treat one file as two.
  run.NymPacket.clear();
  if (doc.BKData[12] == "True") {
    const std::string replay = ReplayPath(doc, ReplayCode(run.PartIndex));
    CopyPrivate(run.PartFile, replay);
    // Recorded so that cancelling at a later part can also remove the replay files already
    // written.
    run.ReplayFiles.push_back(replay);
  }
  return StageOutcome::Go;
}

StageOutcome PartPass(QueueRun& run, BookDocument& doc) {
  run.PartStatus = run.PartCount > 1
                       ? "[" + Lang(LangId::Part) + " " + std::to_string(run.PartIndex + 1) + "/" +
                             std::to_string(run.PartCount) + "]"
                       : "";
  if (run.Mode == queuemode::Replay) {
    run.PartFile = TempFileName(St().PData[PD::WorkFolder]);
    if (run.PartFile.empty()) return StageFailed(run, Lang(LangId::UnableWriteMessageTextFile));
    const std::string whole = ReplayPath(doc, "@@");
    // The chain stage gets a copy, so the replay file stays for another run.
    CopyPrivate(ReplayFileExists(whole) ? whole : ReplayPath(doc, ReplayCode(run.PartIndex)),
                run.PartFile);
    run.EntryHeaders.clear();
    run.PartRecipient = run.Destination;
    return ChainStage(run, doc);
  }
  // Set again for each part, because NymWrap changes it to the "send" address.
  run.PartRecipient = run.Destination;
  QueuePartFile(run);
  if (!run.Nym.empty()) {
    const StageOutcome out = NymWrap(run, doc);
    if (out != StageOutcome::Go) return out;
  }
  return ChainStage(run, doc);
}

}  // namespace

double NymSizeLimit(const std::string& caps) {
  const std::size_t at = caps.find(" klen");
  if (at == std::string::npos) return 0;
  // Takes the word after " klen" as a number of kilobytes: " klen64 " gives 64 * 1024 = 65536.
  return SafeVal(LeftOf(caps.substr(at + 5), " ")) * 1024;
}

bool NymTooLarge(double limit, long long size) {
  // A limit of 0 (no klen, or no number after it) is no limit the server told.
  return limit > 0 && static_cast<double>(size + 1024) > limit;
}

StageOutcome RunPartLoop(QueueRun& run, BookDocument& doc) {
  if (run.Mode == queuemode::Queue) {
    const StageOutcome out = SplitStep(run, doc);
    if (out != StageOutcome::Go) return out;
    // Comes after the split, so a user who cancels there is not asked for a passphrase first.
    if (!run.Nym.empty()) NymKeyStep(run);
  } else {
    run.SplitBase = kNoSplitBase;
    ReplayPartCount(run, doc);
  }
  // A nym run lists the replay files of its own parts, which NymWrap adds one by one. Without a
  // nym the list made by the PGP step is kept.
  if (!run.Nym.empty()) run.ReplayFiles.clear();
  // Drawn once before the loop, because parts with different ids could not be joined again.
  run.PartId = RandomName(16);
  for (run.PartIndex = 0; run.PartIndex < run.PartCount; ++run.PartIndex) {
    const StageOutcome out = PartPass(run, doc);
    if (out != StageOutcome::Go) return out;
  }
  return StageOutcome::Go;
}

}  // namespace zvl
