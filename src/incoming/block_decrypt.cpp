/*
 * Decrypts one PGP block found while a file is swept: copies it to a temporary file, finds out how
 * it is encrypted, tries passphrases until one opens it, and hands the plain text over for
 * insertion. A BlockRun serves a single block and owns its temporary files, while the passphrase
 * states, counters and table reached through SweepIo carry over between blocks. Reading, analysing
 * and trying must run in that order, since each uses what the step before stored. A block that
 * can't be decrypted is reported through error_ and marked in the output, whereas temporary file
 * failures are thrown.
 */
#include "incoming/block_decrypt.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/address_helpers.h"
#include "core/cnf_cells.h"
#include "core/program_clock.h"
#include "core/scrambler.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "incoming/decrypt_pass.h"
#include "incoming/decrypted_text.h"
#include "incoming/pgp_packet_probe.h"
#include "nym/nym_state.h"
#include "pgp/key_combo.h"
#include "pgp/key_lookup.h"
#include "pgp/pgp_decrypt.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/spgp.h"
#include "platform/files.h"

namespace zvl {

namespace {

constexpr char kPgpBegin[] = "-----BEGIN PGP MESSAGE-----";
constexpr char kPgpEnd[] = "-----END PGP MESSAGE-----";
constexpr char kSignedBegin[] = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr char kSignatureEnd[] = "-----END PGP SIGNATURE-----";
constexpr char kNull[] = "NULL";
constexpr char kPassphraseShown[] = "***Passphrase***";
constexpr int kAnalysisBufferSize = 8192;
constexpr std::size_t kBinarySample = 2048;
constexpr double kBinaryShare = 0.3;

// GetPgpPacketInfo's result is stored as a mode unconverted and DecryptedBlock carries the number
// on, so the values can't be renumbered here alone.
enum Mode { PublicKey = 0, ClearSigned = 1, NotEncrypted = 4, Conventional = 5, NewerFormat = 7 };
// Kept per entry and slot in the file's state, across blocks. The order counts, as one test
// accepts everything below FailedOnThisBlock, and zero must stay the untried value.
enum PassState { NotTried = 0, TriedOnEarlierBlock = 1, FailedOnThisBlock = 2 };

// Writes the whole text into the (already made, private) file.
bool WriteWhole(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closing comes first in the condition so that it also happens after a short write. Its result
  // matters because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// Overwrites the characters in place and keeps the length; copies made elsewhere are not reached.
void Wipe(std::string& s) { std::fill(s.begin(), s.end(), '@'); }

// Whether the decrypted file looks binary: more than 0.3 of its first 2048 bytes are binary
// characters. An empty file is text.
bool LooksBinary(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw std::runtime_error("cannot read " + path);
  const std::size_t n = std::min(bytes.size(), kBinarySample);
  if (n == 0) return false;
  const std::string& binary = St().BinaryChars;
  const auto count = std::count_if(bytes.begin(), bytes.begin() + static_cast<long>(n),
                                   [&](char c) { return binary.find(c) != std::string::npos; });
  // The share is of the bytes actually sampled, so short files are judged by their own length. In
  // a full sample 614 binary bytes (0.2998) still count as text and 615 (0.3003) do not.
  return static_cast<double>(count) / static_cast<double>(n) > kBinaryShare;
}

// The fields of a Tab-separated list.
std::vector<std::string> TabFields(const std::string& text) {
  // Empty fields are kept: "A", two tabs and "B" give three fields, and an empty text gives one
  // empty field. Callers therefore skip blanks.
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t tab = text.find('\t', pos);
    out.push_back(text.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
    if (tab == std::string::npos) return out;
    pos = tab + 1;
  }
}

// One block from its begin line to the end of its attempts.
class BlockRun {
 public:
  BlockRun(SweepIo& io, PgpBlockDecrypter::AnalyzeFunction analyze)
      : io_(io), file_(io.File()), sweep_(io.Sweep()), pass_(io.Pass()), analyze_(analyze) {}
  // Matters when an exception leaves Run; after a normal run the names are already cleared and
  // nothing is left to delete.
  ~BlockRun() {
    for (const auto* f : {&blockFile_, &decryptedFile_, &normalizedFile_})
      if (!f->empty()) DeleteFiles(*f);
  }
  // A copy would hold the same file names and delete them a second time.
  BlockRun(const BlockRun&) = delete;
  BlockRun& operator=(const BlockRun&) = delete;
  BlockOutcome Run(const std::string& beginLine);

 private:
  void ReadBlock(const std::string& beginLine);
  void Analyse();
  void AnalyseWithLibrary();
  void TryPassphrases();
  bool ChoosePassphrase(std::string& passphrase);
  bool ChooseReplyBlockPassphrase(std::string& passphrase);
  bool ChooseKeyPassphrase(std::string& passphrase);
  int FirstUntriedKeyRow() const;
  void Attempt(std::string& passphrase);
  void Failed();
  void Succeeded();
  std::vector<int>& States(int entry);

  SweepIo& io_;
  DecryptFileState& file_;
  SweepState& sweep_;
  DecryptPass& pass_;
  PgpBlockDecrypter::AnalyzeFunction analyze_;
  // Read once, so analysis, attempts and insertion all go by the same back end.
  const bool library_ = !UsesPgpProgram();
  std::string beginLine_, endLine_, armourFirstLine_, lastLine_;
  std::size_t resumePosition_ = 0;
  std::string blockFile_, decryptedFile_, normalizedFile_;
  int mode_ = NotEncrypted;
  std::string keyIds_, firstKeyId_, signatureText_;
  // Indexed by the row of St().KeyPass and sized once, so rows must not be added to that table
  // during a run.
  std::vector<bool> keyTried_ = std::vector<bool>(St().KeyPass.size(), false);
  bool emptyPassphraseTried_ = false;
  int keyRow_ = -1;
  int attempts_ = 0;
  int keepTrying_ = 1;
  // Where the last conventional passphrase came from, so that Failed and Succeeded can mark that
  // slot.
  int triedEntry_ = -1, triedSlot_ = -1;
  bool inserted_ = false, restarted_ = false;
  std::string error_;
};

// Copies the block through its end line into the temporary file. If the input stops earlier,
// lastLine_ differs from endLine_, which is how Analyse recognises an incomplete message.
void BlockRun::ReadBlock(const std::string& line) {
  endLine_ = line == kSignedBegin ? kSignatureEnd : kPgpEnd;
  beginLine_ = line == kSignedBegin ? line : kPgpBegin;  // "- " taken off an escaped one
  // The place just after the begin line. A failed run seeks back here, so the rest of the block is
  // read again.
  resumePosition_ = io_.Tell();
  blockFile_ = TempFileName(std::string());
  if (blockFile_.empty()) throw std::runtime_error("no temporary file can be made");
  std::string text = beginLine_ + kCrLf;
  lastLine_ = beginLine_;
  bool blankSeen = false;
  std::string l;
  while (io_.ReadLine(l)) {
    // An escaped end line is restored before it is stored and compared; otherwise the loop would
    // run past the block.
    if (endLine_ == kPgpEnd && l == std::string("- ") + kPgpEnd) l = kPgpEnd;
    text += l + kCrLf;
    lastLine_ = l;
    if (l == endLine_) break;
    // Armour headers end at the first blank line, so the next non-blank line is the first one of
    // encoded data, which the packet probe needs.
    if (Trim(l).empty())
      blankSeen = true;
    else if (blankSeen && armourFirstLine_.empty())
      armourFirstLine_ = l;
  }
  if (!WriteWhole(blockFile_, text)) throw std::runtime_error("cannot write " + blockFile_);
  PumpEvents();
}

// Turns the library's result code into a mode or an error. Only code 0 goes on to the report in
// the buffer, which supplies the key ids.
void BlockRun::AnalyseWithLibrary() {
  std::vector<char> buffer(kAnalysisBufferSize, '\0');
  const std::int32_t code = analyze_(blockFile_.c_str(), buffer.data(), kAnalysisBufferSize);
  switch (code) {
    case 0: break;
    case 1:
    case 5: mode_ = Conventional; return;
    case 4: mode_ = NotEncrypted; return;
    case 6: error_ = "Private key not available"; return;
    case 2:
    case 3: error_ = "Unsupported"; return;
    default: error_ = "Message analyzation failed [" + std::to_string(code) + "]"; return;
  }
  mode_ = PublicKey;
  std::string text(buffer.data());
  std::vector<std::string> lines;
  SplitLines(text, lines, 3, true);
  // Makes the fixed indexes below valid however few lines the report had.
  lines.resize(4);
  // The length test is needed because substr throws when its start lies beyond the end.
  const std::string unknown = lines[0].size() > 13 ? lines[0].substr(13) : std::string();
  keyIds_ = lines[2];
  firstKeyId_ = keyIds_.substr(0, keyIds_.find('\t'));
  if (keyIds_.empty()) error_ = "Private key not available";
  std::string info;
  for (const auto& id : TabFields(keyIds_)) {
    if (Trim(id).empty()) continue;
    std::string report;
    const std::string description = FindKeyId(id, false, report);
    info += "Key: " + (description.empty() ? id : description) + kCrLf;
  }
  if (SafeVal(unknown) != 0) info += "UNKNOWN-KEYS: " + Trim(unknown) + kCrLf;
  sweep_.EncryptionInfo = info;
}

void BlockRun::Analyse() {
  if (lastLine_ != endLine_) {
    error_ = "Incomplete PGP message";
  } else if (beginLine_ == kPgpBegin) {
    if (library_) {
      AnalyseWithLibrary();
    } else {
      mode_ = GetPgpPacketInfo(armourFirstLine_, keyIds_);
      firstKeyId_ = keyIds_;
      // The probe reads the subkey the message was made for; the stored passphrases name
      // the key by its primary id, so both are looked for.
      if (mode_ == PublicKey && !keyIds_.empty()) {
        const std::string primary = PrimaryKeyId(keyIds_);
        // The primary id goes first and so is matched first. firstKeyId_ keeps the subkey's id for
        // a later prompt, and equal ids are not listed twice.
        if (Lower(primary) != Lower(keyIds_)) keyIds_ = primary + "\t" + keyIds_;
      }
    }
  } else {
    mode_ = ClearSigned;
  }
}

// Returns the slot states of one table entry, growing the lists when the passphrase table has
// become larger. The reference lasts only until the outer list is resized again.
std::vector<int>& BlockRun::States(int entry) {
  auto& all = file_.PassphraseState;
  if (all.size() < pass_.Table.Entries.size()) all.resize(pass_.Table.Entries.size());
  auto& slots = all[static_cast<std::size_t>(entry)];
  const std::size_t width = pass_.Table.Entries[static_cast<std::size_t>(entry)].Passphrases.size();
  if (slots.size() < width) slots.resize(width, NotTried);
  return slots;
}

// Continues after the passphrase that opened the previous block: if that was slot 0 of an entry,
// slot 1 of the same entry is tried first. Otherwise it searches the table. A failed slot is
// marked and not picked again for this block, so the search comes to an end.
bool BlockRun::ChooseReplyBlockPassphrase(std::string& passphrase) {
  const auto& entries = pass_.Table.Entries;
  auto passAt = [&](int e, int s) -> const std::string& {
    return entries[static_cast<std::size_t>(e)].Passphrases[static_cast<std::size_t>(s)];
  };
  const int e = file_.ContinueEntry, next = file_.ContinueSlot + 1;
  if (e >= 0 && file_.ContinueSlot >= 0 && e < static_cast<int>(entries.size()) &&
      next < static_cast<int>(entries[static_cast<std::size_t>(e)].Passphrases.size()) &&
      !passAt(e, next).empty() && States(e)[static_cast<std::size_t>(next)] < FailedOnThisBlock) {
    file_.ContinueSlot = triedSlot_ = next;
    triedEntry_ = e;
    passphrase = passAt(e, next);
    return true;
  }
  file_.ContinueEntry = file_.ContinueSlot = -1;
  std::size_t width = 0;
  for (const auto& entry : entries) width = std::max(width, entry.Passphrases.size());
  // Tier 1: slot 0 only; tier 2: every slot; tier 3: every slot, tried ones again.
  for (int tier = 1; tier <= 3; ++tier) {
    // With no passphrases at all width is 0 and lastSlot becomes -1, so the loop below is skipped.
    const int lastSlot =
        tier == 1 ? std::min<int>(0, static_cast<int>(width) - 1) : static_cast<int>(width) - 1;
    // Slots are the outer loop: slot 0 of each entry in EntryOrder comes before slot 1 of any.
    for (int s = 0; s <= lastSlot; ++s) {
      for (int entry : pass_.EntryOrder) {
        if (s >= static_cast<int>(entries[static_cast<std::size_t>(entry)].Passphrases.size()))
          continue;
        const int state = States(entry)[static_cast<std::size_t>(s)];
        const bool qualifies = state == NotTried || (tier == 3 && state == TriedOnEarlierBlock);
        if (passAt(entry, s).empty() || !qualifies) continue;
        file_.ContinueEntry = triedEntry_ = entry;
        file_.ContinueSlot = triedSlot_ = s;
        passphrase = passAt(entry, s);
        return true;
      }
    }
  }
  error_ = "Conventional decryption failed";
  return false;
}

// The first row with an empty user id ends the list; rows after it are not looked at.
int BlockRun::FirstUntriedKeyRow() const {
  const auto& rows = St().KeyPass;
  for (std::size_t r = 0; r < rows.size() && !rows[r][KeyPassCol::UserId].empty(); ++r)
    if (!keyTried_[r]) return static_cast<int>(r);
  return -1;
}

// Goes from likely to unlikely: the row naming one of the message's keys, the other stored rows in
// order, an empty passphrase once, a prompt once if configured, then an error.
bool BlockRun::ChooseKeyPassphrase(std::string& passphrase) {
  const auto& rows = St().KeyPass;
  keyRow_ = -1;
  // Matching by id is done for the first attempt only; later attempts just walk through the
  // untried rows.
  if (attempts_ == 0) {
    for (const auto& id : TabFields(keyIds_)) {
      if (id.empty()) continue;
      for (std::size_t r = 0; r < rows.size() && !rows[r][KeyPassCol::UserId].empty(); ++r) {
        if (Lower(rows[r][KeyPassCol::UserId]).find(Lower(id)) == std::string::npos) continue;
        keyRow_ = static_cast<int>(r);
        // With a stored row for the key found, the prompt further down is ruled out for this
        // block.
        firstKeyId_.clear();
        break;
      }
      if (keyRow_ >= 0) break;
    }
  }
  if (keyRow_ < 0) keyRow_ = FirstUntriedKeyRow();
  if (keyRow_ >= 0) {
    const auto& row = rows[static_cast<std::size_t>(keyRow_)];
    passphrase = ScrambleSecret(std::string(kScrambledPrefix) + row[KeyPassCol::Passphrase],
                                ConfigScrambleKey());
    keyTried_[static_cast<std::size_t>(keyRow_)] = true;
    return true;
  }
  if (!emptyPassphraseTried_) {
    emptyPassphraseTried_ = true;
    passphrase.clear();
    return true;
  }
  const auto& cnf = St().Cnf[CnfSec::Retrieval];
  if (SafeVal(cnf[CnfRetrieval::PromptUnknownPassphrase]) == 1 && !firstKeyId_.empty()) {
    passphrase = GetKeyPassphrase(firstKeyId_);
    // Cleared so that the user is asked once; if that attempt fails, the next call ends in the
    // error.
    firstKeyId_.clear();
    return true;
  }
  error_ = "Private key decryption failed";
  return false;
}

bool BlockRun::ChoosePassphrase(std::string& passphrase) {
  switch (mode_) {
    case Conventional: return ChooseReplyBlockPassphrase(passphrase);
    case PublicKey: return ChooseKeyPassphrase(passphrase);
    // This case returns true each time, so Failed must set an error in these modes or the loop
    // would not end.
    default: passphrase = kNull; return true;
  }
}

// For conventional and public key messages error_ stays empty, which sends TryPassphrases on to
// the next choice.
void BlockRun::Failed() {
  if (mode_ == Conventional) {
    States(triedEntry_)[static_cast<std::size_t>(triedSlot_)] = FailedOnThisBlock;
    file_.ContinueEntry = file_.ContinueSlot = -1;
  }
  keepTrying_ += 1;
  if (mode_ == NewerFormat) error_ = "Newer version of PGP required";
  if (mode_ == ClearSigned || mode_ == NotEncrypted) error_ = "Decryption failure";
}

void BlockRun::Succeeded() {
  if (mode_ == Conventional) {
    // Marked as used although it worked: later blocks try fresh passphrases first and come back to
    // this one in tier 3, or sooner when it is next in its entry.
    States(triedEntry_)[static_cast<std::size_t>(triedSlot_)] = TriedOnEarlierBlock;
    pass_.Table.Entries[static_cast<std::size_t>(triedEntry_)].LastUsed = SafeNow();
    sweep_.KeyUsed = kPassphraseShown;
  } else if (mode_ == PublicKey && keyRow_ >= 0) {
    sweep_.KeyUsed = St().KeyPass[static_cast<std::size_t>(keyRow_)][KeyPassCol::UserId];
  }
  // Set before the binary check, since decryption itself has succeeded and other passphrases would
  // not help.
  keepTrying_ = 0;
  const auto& cnf = St().Cnf[CnfSec::Retrieval];
  // The error makes Run leave the encrypted block in the output behind a marker and delete the
  // decrypted file.
  if (SafeVal(cnf[CnfRetrieval::DecodeBinaryInline]) == 0 && LooksBinary(decryptedFile_)) {
    error_ = "Binary attachment";
    return;
  }
  std::string normalizeError;
  normalizedFile_ = NormalizeToTempFile(decryptedFile_, normalizeError, 1);
  if (normalizedFile_.empty()) throw std::runtime_error(normalizeError);
  DeleteFiles(decryptedFile_);
  decryptedFile_.clear();
  PumpEvents();
  DecryptedBlock block;
  block.Mode = mode_;
  block.BeginLine = beginLine_;
  block.EndLine = endLine_;
  block.NormalizedFile = normalizedFile_;
  block.SignatureText = signatureText_;
  block.LibraryBackEnd = library_;
  // The inserter gets the file by name, so the file has to exist until this returns; Run deletes
  // it afterwards.
  restarted_ = InsertDecryptedText(io_, block);
  inserted_ = true;
}

// Takes the passphrase by reference so that the wipe reaches the caller's string, right after its
// only use.
void BlockRun::Attempt(std::string& passphrase) {
  PumpEvents();
  if (!library_) signatureText_ = "Decrypt";
  std::int32_t code = 0;
  decryptedFile_ = PgpDecryptFile(blockFile_, passphrase, code, signatureText_);
  Wipe(passphrase);
  PumpEvents();
  // Counted for failures too: ChooseKeyPassphrase recognises the first attempt by a zero here, and
  // Run divides by the total.
  attempts_ += 1;
  if (decryptedFile_.empty())
    Failed();
  else
    Succeeded();
}

// Cancelling is checked between attempts, so one already running is finished first.
void BlockRun::TryPassphrases() {
  auto& st = St();
  while (error_.empty() && keepTrying_ != 0 && !st.DecryptCancel) {
    std::string passphrase;
    if (!ChoosePassphrase(passphrase)) break;
    Attempt(passphrase);
  }
}

BlockOutcome BlockRun::Run(const std::string& beginLine) {
  sweep_.EncryptionInfo.clear();
  sweep_.ActionsTaken += "   PGP message decoded";
  // Failures belong to one block. Lowering them lets tier 3 try those passphrases on this block,
  // which may have been made with another one.
  for (auto& slots : file_.PassphraseState)
    for (int& s : slots)
      if (s == FailedOnThisBlock) s = TriedOnEarlierBlock;
  ReadBlock(beginLine);
  Analyse();
  if (error_.empty()) TryPassphrases();
  for (auto* f : {&blockFile_, &decryptedFile_, &normalizedFile_}) {
    if (!f->empty()) DeleteFiles(*f);
    f->clear();
  }
  sweep_.ActionsTaken += " [" + std::to_string(attempts_) + " attempts]";
  // A cancel that comes after the text was written leaves it written: the block is not
  // copied a second time behind a marker.
  if (St().DecryptCancel && !inserted_) error_ = "User cancelled";
  if (!error_.empty()) {
    // The marker and the begin line are written here, and reading resumes right behind that line,
    // so the block's remaining lines are neither lost nor doubled.
    io_.Seek(resumePosition_);
    io_.WriteLine("!Decrypt Error!  " + error_ + kCrLf + beginLine_);
    return {};
  }
  if (mode_ == PublicKey) file_.PublicKeyCount += 1;
  if (mode_ == Conventional) file_.ConventionalCount += 1;
  sweep_.FirstLinePending = false;
  file_.BeforeFirstDecryption = false;
  // Success at the first attempt adds 1, at the fourth 0.25. attempts_ can't be 0 here, because a
  // run without an attempt ends with an error above.
  pass_.AttemptScore += 1.0 / attempts_;
  pass_.BlocksDecrypted += 1;
  ShowDecryptProgress(pass_);
  return {true, restarted_};
}

}  // namespace

PgpBlockDecrypter::PgpBlockDecrypter(AnalyzeFunction analyze)
    : analyze_(analyze ? analyze : &spgpanalyzefileex) {}

// A new BlockRun for each block resets the tried keys and file names, while the states held by io
// continue.
BlockOutcome PgpBlockDecrypter::DecryptBlock(const std::string& beginLine, SweepIo& io) {
  BlockRun run(io, analyze_);
  return run.Run(beginLine);
}

}  // namespace zvl
