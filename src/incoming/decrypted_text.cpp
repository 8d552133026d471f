/*
 * Writes the text of an opened PGP block into the sweep's output in one of two forms. An encrypted
 * text with mail headers of its own replaces what the sweep has written so far, once per file,
 * with the block's details as prefixed header lines. Other text stays in place between marker
 * lines made from the block's BEGIN and END lines. While a restarted text is copied, it is also
 * searched for a remailer acknowledgement, which supplies the message id for the duplicate check
 * and may be recorded in the inbox folder.
 */
#include "incoming/decrypted_text.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/cnf_cells.h"
#include "core/header_filter.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "incoming/message_sweeps.h"
#include "pgp/pgp_results.h"
#include "platform/files.h"

namespace zvl {

namespace {

constexpr char kDetailPrefix[] = "ZVL2-";
constexpr char kAckFile[] = "AckSend.txt";
constexpr int kModePublicKey = 0;
constexpr int kModeConventional = 5;
constexpr std::size_t kScanLimit = 200;
constexpr int kAckWindowLines = 25;
constexpr int kAckWindowOff = 999;
constexpr int kAckWindowDone = 99;
constexpr std::size_t kAckReadAhead = 30;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Lines the inner-message check and the copy skip at the top of a text.
bool LeadingNoise(const std::string& line) {
  return line.empty() || line == "**" || StartsWith(line, "ReplyBlockTag:") ||
         StartsWith(line, "RBRcvEnum:");
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // A final line end adds no empty line, and a last line without one is kept. A lone LF does not
  // split a line.
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Step 1: whether the text is a whole message (or a part of a split one); takes the tag
// lines at its top.
bool HasInnerHeaders(const std::vector<std::string>& lines, DecryptFileState& file) {
  // Two limits apply in turn: up to 200 leading lines are skipped while their tags are taken, then
  // up to 200 header lines are searched. Tags are therefore stored in the file state even when the
  // answer is false.
  std::size_t i = 0;
  for (; i < lines.size() && i < kScanLimit && LeadingNoise(lines[i]); ++i)
    TakeTagLine(lines[i], file);
  for (std::size_t scanned = 0; i < lines.size() && scanned < kScanLimit; ++i, ++scanned) {
    const std::string lower = Lower(lines[i]);
    if (lower.empty()) break;
    if (StartsWith(lower, "to:") || StartsWith(lower, "from:")) return true;
    if (StartsWith(lower, "content-type: message/partial")) {
      file.Partial = true;
      return true;
    }
  }
  return false;
}

// The pseudo-sender line of a restarted output.
std::string RestartSenderLine(const DecryptFileState& file, int mode) {
  // The block being inserted is added to the stored counts: with PublicKeyCount 1, a public-key
  // block gives 2.
  const int publicKey = file.PublicKeyCount + (mode == kModePublicKey ? 1 : 0);
  const int conventional = file.ConventionalCount + (mode == kModeConventional ? 1 : 0);
  if (file.AssembledSenderLine.empty()) return DecryptSenderLine(file.Tag, conventional, publicKey);
  std::string line = file.AssembledSenderLine;
  // The "@" after the "&": an enumeration tag ("Enum@RBE...") holds one before it.
  const std::size_t amp = line.find('&');
  const std::size_t at = amp == std::string::npos ? amp : line.find('@', amp);
  // With a count of 2, "A@B&1@C" becomes "A@B&2@C". A line lacking the "&" or a later "@" is kept
  // as it is.
  if (at != std::string::npos)
    line = line.substr(0, amp + 1) + std::to_string(publicKey) + line.substr(at);
  return line;
}

std::vector<std::string> DetailLines(const std::string& info, const SignatureInfo& sig,
                                     const std::string& prefix) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < info.size()) {
    std::size_t end = info.find("\r\n", pos);
    if (end == std::string::npos) end = info.size();
    if (end > pos) out.push_back(prefix + info.substr(pos, end - pos));
    pos = end + 2;
  }
  // An unsigned text, or one from the command-line back end, ends with the encryption lines. For a
  // signed one the key flags are added only when the signature is not valid, as in "INVALID  (...)
  // [Key Expired]".
  if (sig.Status == "SIGNED_NOT") return out;
  out.push_back(prefix + "Signature: " + sig.Signer + " " + sig.SignerDetail);
  out.push_back(prefix + "Date: " + sig.SignatureDate);
  std::string status = sig.Valid ? "OK  (" + sig.Validity + ")" : "INVALID  (" + sig.Validity + ")";
  if (!sig.Valid) {
    if (sig.KeyDisabled) status += "  [Key Disabled]";
    if (sig.KeyExpired) status += "  [Key Expired]";
    if (sig.KeyRevoked) status += "  [Key Revoked]";
  }
  out.push_back(prefix + "Status: " + status);
  return out;
}

// The copy of the text (step 5) with the acknowledgement check.
class TextCopy {
 public:
  TextCopy(SweepIo& io, const std::vector<std::string>& lines, bool restarted)
      : io_(io), lines_(lines), restarted_(restarted), inBody_(!restarted) {
    const auto& cnf = St().Cnf[CnfSec::Retrieval];
    const bool optionsOff = SafeVal(cnf[CnfRetrieval::UpdateAckSend]) == 0 &&
                            SafeVal(cnf[CnfRetrieval::TrashNymDuplicates]) == 0;
    // 999 lies beyond the 25-line window, so the check never runs for text left in place or with
    // both options off.
    ackWindow_ = optionsOff || !restarted ? kAckWindowOff : 0;
  }
  void Run() {
    for (std::size_t i = 0; i < lines_.size(); ++i) CopyLine(i);
  }

 private:
  void CopyLine(std::size_t i);
  void CheckAcknowledgement(std::size_t i, const std::string& line);
  // A sender's header line that reads like the pass's own detail lines is marked as the
  // sender's.
  std::string Unverified(const std::string& line) {
    if (!restarted_ || !inHeader_) return line;
    if (line.empty()) {
      inHeader_ = false;
      return line;
    }
    // Case is ignored in the test, but the line keeps its own spelling. The first empty line ends
    // the header, and body lines after it pass unmarked.
    return StartsWith(Lower(line), "zvl2-") ? "X-Unverified-" + line : line;
  }

  SweepIo& io_;
  const std::vector<std::string>& lines_;
  bool restarted_;
  bool inBody_;
  bool inHeader_ = true;
  int ackWindow_;
  std::string dateLine_, uniqueId_;
};

void TextCopy::CopyLine(std::size_t i) {
  std::string line = lines_[i];
  // Such a line would look like one of the markers MarkerLine makes; the prefix moves the "=" away
  // from its start.
  if (!line.empty() && line[0] == '=' && HeaderPatternMatch(line, "=*BEGIN *"))
    line = "!FALSE!   " + line;
  // Only a restarted text comes through here, until its first line that is not skipped has been
  // written. The unique id is looked for in that stretch alone.
  if (!inBody_) {
    const std::string lower = Lower(line);
    if (HeaderPatternMatch(lower, "received: * with unique id *")) {
      // The 9 is the length of "unique id". From "... with unique id 123 for y" the rest is "123
      // for y" and the id "123"; without a blank the whole rest is the id.
      const std::string rest = Trim(line.substr(lower.find("unique id") + 9));
      uniqueId_ = rest.substr(0, rest.find(' '));
    }
    if (LeadingNoise(line)) return;
    io_.WriteLine(Unverified(line));
    inBody_ = true;
    return;
  }
  io_.WriteLine(Unverified(line));
  if (ackWindow_ < kAckWindowLines) {
    CheckAcknowledgement(i, line);
    ++ackWindow_;
  }
}

// Needs two lines in order within the window: a "Date: " line, the latest one counting, and then
// the sentence naming the pseudonym. "not remailed" on that same line turns the entry into a
// "!!!NAK-" one.
void TextCopy::CheckAcknowledgement(std::size_t i, const std::string& line) {
  if (StartsWith(line, "Date: ")) {
    dateLine_ = line;
    return;
  }
  if (dateLine_.empty() || line.find("under your pseudonym:") == std::string::npos) return;
  const std::string kind =
      Lower(line).find("not remailed") != std::string::npos ? "!!!NAK-" : "Ack-";
  std::string entry = kind + dateLine_ + kCrLf;
  // Set even when recording is off, because filing compares this id. If no unique id was found it
  // stays empty, and filing then skips the duplicate check.
  io_.File().MessageId = uniqueId_;
  if (SafeVal(St().Cnf[CnfSec::Retrieval][CnfRetrieval::UpdateAckSend]) == 1) {
    // Looks ahead in the source lines without consuming them, so Run still copies them to the
    // output. Lines without a colon are left out of the record.
    for (std::size_t j = i + 1; j < lines_.size() && j <= i + kAckReadAhead; ++j)
      if (lines_[j].find(':') != std::string::npos) entry += lines_[j] + kCrLf;
    RecordAcknowledgement(io_.Pass().InboxFolder, entry, kind + dateLine_);
  }
  // Closes the window after the first hit; the increment in CopyLine makes it 100, still past the
  // limit.
  ackWindow_ = kAckWindowDone;
}

}  // namespace

// "-----BEGIN PGP MESSAGE-----" becomes "=====BEGIN CONVENTIONAL MESSAGE=====" in mode 5, where
// unsignedBegin has no effect, and "=====BEGIN UNSIGNED PGP MESSAGE=====" for an unsigned
// public-key block. Hyphens inside the line change as well.
std::string MarkerLine(std::string line, int mode, bool unsignedBegin) {
  if (mode == kModeConventional)
    line = ReplaceAll(line, "PGP", "CONVENTIONAL");
  else if (unsignedBegin)
    line = ReplaceAll(line, "PGP", "UNSIGNED PGP");
  for (char& c : line)
    if (c == '-') c = '=';
  return line;
}

bool InsertDecryptedText(SweepIo& io, const DecryptedBlock& block) {
  DecryptFileState& file = io.File();
  // Read before anything is written: an unreadable file throws while the sweep's output is still
  // whole.
  const std::vector<std::string> lines = ReadLines(block.NormalizedFile);
  const bool hasHeaders = !file.Restarted && HasInnerHeaders(lines, file);
  SignatureInfo sig;
  sig.Status = "SIGNED_NOT";
  if (block.LibraryBackEnd) sig = ParseSignatureResult(block.SignatureText);
  const bool encrypted = block.Mode == kModePublicKey || block.Mode == kModeConventional;
  const bool restart = encrypted && !file.Restarted && hasHeaders;
  std::string prefix;
  if (restart) {
    io.RestartOutput();
    io.WriteRawLine(RestartSenderLine(file, block.Mode));
    prefix = kDetailPrefix;
    file.Restarted = true;
  }
  const bool unsignedBegin = block.LibraryBackEnd && sig.Status == "SIGNED_NOT";
  // HasInnerHeaders may have set Partial just above. A part gets neither markers nor details,
  // which would otherwise stand inside its piece of the message.
  if (!file.Partial) {
    if (prefix.empty()) io.WriteLine(MarkerLine(block.BeginLine, block.Mode, unsignedBegin));
    if (block.LibraryBackEnd)
      for (const auto& l : DetailLines(io.Sweep().EncryptionInfo, sig, prefix)) io.WriteLine(l);
    // Left out after a restart, where an empty line would cut the detail lines off from the inner
    // message's own headers.
    if (prefix.empty()) io.WriteLine("");
  }
  TextCopy(io, lines, restart).Run();
  if (!file.Partial) io.WriteLine(MarkerLine(block.EndLine, block.Mode, false));
  return restart;
}

void RecordAcknowledgement(const std::string& inboxFolder, const std::string& entry,
                           const std::string& firstLine) {
  try {
    const std::string path = inboxFolder + "/" + kAckFile;
    std::string bytes;
    if (ReadFileBytes(path, bytes)) {
      std::size_t pos = 0;
      while (pos <= bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Whole lines are compared, so an "Ack-" and a "!!!NAK-" entry with the same date are both
        // kept, while a repeated one is not added again.
        if (line == firstLine) return;
        pos = end + 1;
      }
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << kCrLf << entry << kCrLf;
  } catch (...) {
    // The record is a convenience; the message is filed whatever happens here.
  }
}

}  // namespace zvl
