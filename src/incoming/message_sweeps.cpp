/*
 * Decrypts one queued message by rewriting it repeatedly: ProcessQueuedFile runs a Sweeper on the
 * current file, and each sweep's output is the next one's input until a sweep leaves
 * NoFurtherSweep set. Run feeds the lines to HandleLine, which drops, changes or copies them, or
 * hands a PGP block to the pass's decrypter. The decrypter works through the same SweepIo, so it
 * reads on from the sweep's position and writes into the sweep's output. DecryptFileState carries
 * what is learnt from sweep to sweep, while SweepState starts anew for each.
 */
#include "incoming/message_sweeps.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "book/book_state.h"
#include "book/hop_preview_request.h"
#include "core/header_filter.h"
#include "core/markers.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "platform/files.h"

namespace zvl {

namespace {

constexpr char kGarbageBegin[] = "-----BEGIN GARBAGE-----";
constexpr char kGarbageEnd[] = "-----END GARBAGE-----";
constexpr char kPgpMessageBegin[] = "-----BEGIN PGP MESSAGE-----";
constexpr char kPgpSignedBegin[] = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr char kDefused[] = "=!FALSE!=   ";

bool SweepStartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The input's lines: CR LF, LF and a lone CR each end a line, as every reader of the output
// counts them, so no received line can hide a second line behind a lone CR.
std::vector<std::string> SplitInput(const std::string& bytes) {
  // "a", CR LF, "b", CR, "c" gives the three lines a, b and c. A last line without a line end is
  // kept, and a closing line end adds no empty line.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  return lines;
}

// One sweep: the input lines, the output file and the line rules.
class Sweeper : public SweepIo {
 public:
  Sweeper(DecryptPass& pass, DecryptFileState& file, SweepState& sweep)
      : pass_(pass), file_(file), sweep_(sweep) {}
  // Unless Keep has run, the output is deleted here, so a sweep that throws leaves no temporary
  // file behind.
  ~Sweeper() override {
    SafeClose(out_);
    if (!keep_ && !sweep_.OutputFile.empty()) DeleteFiles(sweep_.OutputFile);
  }
  Sweeper(const Sweeper&) = delete;
  Sweeper& operator=(const Sweeper&) = delete;

  void Run();
  // Keeps the output file: it becomes the next sweep's input.
  void Keep() {
    // Close comes first because it throws on a failed flush; keep_ is then still false and the
    // destructor removes the incomplete output.
    Close();
    keep_ = true;
  }

  bool ReadLine(std::string& line) override {
    if (next_ >= input_.size()) return false;
    line = input_[next_++];
    return true;
  }
  // Positions are line indexes into input_, not byte offsets.
  std::size_t Tell() const override { return next_; }
  void Seek(std::size_t position) override { next_ = std::min(position, input_.size()); }
  void WriteLine(const std::string& line) override;
  void WriteRawLine(const std::string& line) override;
  void RestartOutput() override;
  DecryptFileState& File() override { return file_; }
  SweepState& Sweep() override { return sweep_; }
  DecryptPass& Pass() override { return pass_; }

 private:
  void OpenOutput();
  void Close();
  // False when the sweep ends at this line.
  bool HandleLine(const std::string& line, bool afterErrorMarker);
  bool HandleDash(const std::string& line, bool afterErrorMarker);
  bool FirstSweep() const { return file_.CurrentFile == file_.QueuedFile; }

  DecryptPass& pass_;
  DecryptFileState& file_;
  SweepState& sweep_;
  std::vector<std::string> input_;
  std::size_t next_ = 0;
  std::FILE* out_ = nullptr;
  bool keep_ = false;
};

void Sweeper::OpenOutput() {
  sweep_.OutputFile = TempFileName(std::string());
  if (sweep_.OutputFile.empty()) throw std::runtime_error("no temporary file can be made");
  // Binary mode keeps the line ends exactly as WriteRawLine writes them. OutputFile is already
  // set, so the destructor can delete the file even if opening it fails.
  out_ = std::fopen(sweep_.OutputFile.c_str(), "wb");
  if (!out_) throw std::runtime_error("cannot write " + sweep_.OutputFile);
}

void Sweeper::Close() {
  if (!out_) return;
  // Buffered writes may fail only at the flush, and the stream's error flag has to be read before
  // the stream is closed.
  const bool failed = std::fflush(out_) != 0 || std::ferror(out_);
  SafeClose(out_);
  if (failed) throw std::runtime_error("cannot write " + sweep_.OutputFile);
}

// Everything written so far is dropped, but FirstLinePending stays as it is: once a line has been
// written, WriteLine adds no sender line to the new output.
void Sweeper::RestartOutput() {
  SafeClose(out_);
  DeleteFiles(sweep_.OutputFile);
  sweep_.OutputFile.clear();
  OpenOutput();
}

void Sweeper::WriteRawLine(const std::string& line) {
  sweep_.FirstLinePending = false;
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() ||
      std::fwrite(kCrLf, 1, 2, out_) != 2)
    throw std::runtime_error("cannot write " + sweep_.OutputFile);
}

void Sweeper::WriteLine(const std::string& line) {
  if (sweep_.FirstLinePending) {
    if (Trim(line).empty()) return;  // leading blank lines
    if (!HeaderPatternMatch(Lower(line), "from *@*.*")) {
      WriteRawLine(DecryptSenderLine(file_));
      if (line.find(": ") == std::string::npos) {
        // A text without any header gets a minimal one.
        WriteRawLine("From: ???");
        WriteRawLine("Subject: ---Decrypted Message---");
        WriteRawLine("");
      }
    }
  }
  WriteRawLine(line);
}

bool Sweeper::HandleDash(const std::string& line, bool afterErrorMarker) {
  if (line == kGarbageBegin && !file_.Partial) {
    std::string skipped;
    // A section without its end marker is dropped up to the end of the input.
    while (ReadLine(skipped) && skipped != kGarbageEnd) {
    }
    sweep_.ActionsTaken += "   Garbage section removed";
    return true;
  }
  const bool blockStart = line == kPgpMessageBegin ||
                          line == std::string("- ") + kPgpMessageBegin ||
                          (St().PData[PD::PgpBackEnd] != "0" && line == kPgpSignedBegin);
  // The blocks of a partial message are copied, since one part may hold only a piece of a block. A
  // block directly after a "!Decrypt Error!" line is copied too, so it is not tried again on every
  // sweep.
  if (blockStart && !file_.Partial && !afterErrorMarker) {
    const BlockOutcome outcome = pass_.Decrypter->DecryptBlock(line, *this);
    if (outcome.decrypted) {
      file_.BeforeFirstDecryption = false;
      // One decrypted block is enough to ask for another sweep. The exception is a restart that
      // turned the file into a partial message: Partial was false before the call, so the
      // decryption itself must have set it, and the text now has to wait for its other parts.
      file_.NoFurtherSweep = file_.Partial && outcome.restarted;
      if (outcome.restarted) return false;  // the rest of the input is not kept
    }
    return true;
  }
  WriteLine(line);
  return true;
}

bool Sweeper::HandleLine(const std::string& line, bool afterErrorMarker) {
  // The first character selects the rule, so ordinary lines cost no pattern match. Returning true
  // means the sweep goes on, also for a line that was dropped.
  const char first = line.empty() ? '\0' : line[0];
  switch (first) {
    // Past the first empty line a "Content-Type: message/partial" is body text and no longer makes
    // the file partial.
    case '\0': file_.InFirstHeader = false; break;
    case '*':
      if (line == "**" && sweep_.FirstLinePending) return true;  // leading cut marks
      break;
    case 'M':
      // Only the first id found after a restart is taken; the id of the outer message is ignored.
      if (Lower(line.substr(0, 11)) == "message-id:" && file_.Restarted && file_.MessageId.empty())
        file_.MessageId = Trim(line.substr(11));
      break;
    case 'R':
      // A tag line is consumed here and does not reach the output.
      if (TakeTagLine(line, file_)) return true;
      break;
    case 'F':
      // This is the sender line that reassembly puts on a joined message whose first part had been
      // decrypted. It counts only as the first line of the queued file, before any output.
      if (sweep_.FirstLinePending && FirstSweep() &&
          HeaderPatternMatch(line, std::string("From *") + AssembledSenderDomain + "*:*"))
        file_.AssembledSenderLine = line;
      break;
    case '=':
      // Received text posing as a marker line of a decrypted block is defused. The first
      // sweep reads only received text, so there every look-alike is defused, also after a
      // block of the file was decrypted; later sweeps hold the pass's own markers.
      if ((file_.BeforeFirstDecryption || FirstSweep()) && HeaderPatternMatch(line, "=*BEGIN *")) {
        WriteLine(kDefused + line);
        return true;
      }
      break;
    case '-': return HandleDash(line, afterErrorMarker);
    case 'c':
    case 'C':
      if (file_.InFirstHeader && Lower(line).rfind("content-type: message/partial", 0) == 0)
        file_.Partial = true;
      break;
    default: break;
  }
  WriteLine(line);
  return true;
}

void Sweeper::Run() {
  std::string bytes;
  if (!ReadFileBytes(file_.CurrentFile, bytes))
    throw std::runtime_error("cannot read " + file_.CurrentFile);
  input_ = SplitInput(bytes);
  OpenOutput();
  // Set before the lines are read; only a decrypted block in HandleDash clears it, so a sweep that
  // decrypts nothing is the last.
  file_.NoFurtherSweep = true;
  bool afterErrorMarker = false;
  std::string line;
  while (ReadLine(line)) {
    sweep_.AfterErrorMarker = afterErrorMarker;
    const bool keepGoing = HandleLine(line, afterErrorMarker);
    // After a block, line still holds the block's begin line, not the last line the decrypter
    // read, so the flag describes the line handled here.
    afterErrorMarker = SweepStartsWith(line, "!Decrypt Error!");
    if (!keepGoing) break;
  }
  sweep_.AfterErrorMarker = false;
}

std::string PreviewInfo(const DecryptFileState& file, const SweepState& sweep) {
  std::vector<std::string> parts;
  if (!sweep.KeyUsed.empty()) parts.push_back("Decryption Key Used: " + sweep.KeyUsed);
  if (!Trim(sweep.ActionsTaken).empty())
    parts.push_back("Action Taken: " + Trim(sweep.ActionsTaken));
  // "Unknown" stands for a file in which no tag was found.
  if (file.Tag != "Unknown") parts.push_back("Reply Block Tag: " + file.Tag);
  if (!sweep.EncryptionInfo.empty())
    parts.push_back(std::string("Encryption Info:") + kCrLf + sweep.EncryptionInfo);
  std::string info;
  for (const auto& p : parts) info += (info.empty() ? "" : kCrLf) + p;
  return info;
}

// Shows the sweep's result; false when the user abandons the file.
bool Preview(DecryptFileState& file, const SweepState& sweep) {
  HopPreviewRequest request;
  request.stageTitle = "Decryption";
  request.statusText = std::to_string(file.SweepNumber);
  request.kind = -1;
  request.lastStage = file.NoFurtherSweep;
  request.headerText = PreviewInfo(file, sweep);
  request.bodyFile = file.CurrentFile;
  request.displayMode = 2;
  const int answer = St().book.hopPreview->Show(request);
  // Answer 1 ends the previews of this file but not its sweeps, 2 abandons the file, and any other
  // answer goes on.
  if (answer == 1) file.PreviewsFinished = true;
  return answer != 2;
}

}  // namespace

bool TakeTagLine(const std::string& line, DecryptFileState& file) {
  if (SweepStartsWith(line, "ReplyBlockTag:")) {
    file.Tag = Trim(line.substr(14));
    return true;
  }
  if (SweepStartsWith(line, "RBRcvEnum:")) {
    // The tag includes the conventional count at this moment: with a count of 2, "RBRcvEnum: 7"
    // gives the prefix, "2", the value marker, "7" and ".Decrypt". A later tag line replaces the
    // tag.
    file.Tag = std::string(EnumSenderPrefix) + std::to_string(file.ConventionalCount) +
               EnumValueMarker + Trim(line.substr(10)) + ".Decrypt";
    return true;
  }
  return false;
}

std::string DecryptSenderLine(const std::string& tag, int conventional, int publicKey) {
  return "From " + tag + "." + std::to_string(conventional) + "&" + std::to_string(publicKey) +
         DecryptSenderDomain + " " + FormatMailDate(1, 0);
}

std::string DecryptSenderLine(const DecryptFileState& file) {
  return DecryptSenderLine(file.Tag, file.ConventionalCount, file.PublicKeyCount);
}

BlockOutcome CopyThroughDecrypter::DecryptBlock(const std::string& beginLine, SweepIo& io) {
  io.WriteLine(beginLine);
  std::string line;
  // The copy runs through the block's end line, or to the end of the input when there is none.
  while (io.ReadLine(line)) {
    // The block is received text: a marker look-alike in it is defused like any other.
    const bool lookAlike = !line.empty() && line[0] == '=' && HeaderPatternMatch(line, "=*BEGIN *");
    io.WriteLine(lookAlike ? kDefused + line : line);
    if (SweepStartsWith(line, "-----END PGP")) break;
  }
  return {};
}

SweepsResult ProcessQueuedFile(DecryptPass& pass, DecryptFileState& file) {
  const auto& entries = pass.Table.Entries;
  pass.EntryOrder.resize(entries.size());
  // Only the index list is sorted, most recently used entry first; the table keeps its own order.
  std::iota(pass.EntryOrder.begin(), pass.EntryOrder.end(), 0);
  std::vector<double> dates;
  for (const auto& e : entries) dates.push_back(e.LastUsed);
  SortByDateDescending(0, static_cast<int>(entries.size()) - 1, dates, pass.EntryOrder);
  file.CurrentFile = file.QueuedFile;
  while (!file.NoFurtherSweep) {
    SweepState sweep;
    {
      Sweeper sweeper(pass, file, sweep);
      sweeper.Run();
      sweeper.Keep();
    }
    // The old input goes only after Keep has secured the new output, and the queued file itself is
    // never deleted here. If the sweep throws, CurrentFile still names an existing input.
    if (file.CurrentFile != file.QueuedFile) DeleteFiles(file.CurrentFile);
    file.CurrentFile = sweep.OutputFile;
    file.SweepNumber += 1;
    PumpEvents();
    if (pass.DiagnosticMode && !file.PreviewsFinished && !Preview(file, sweep))
      return SweepsResult::Abandoned;
  }
  return SweepsResult::Done;
}

}  // namespace zvl
