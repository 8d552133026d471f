#pragma once
// What the background decryption pass keeps: per call (DecryptPass), per queued file
// (DecryptFileState) and per sweep over that file (SweepState), and the seam through which a
// sweep hands a PGP block to the decryption.
#include <string>
#include <vector>

#include "incoming/reply_block_table.h"

namespace zvl {

class FileSystem;

struct DecryptFileState {
  std::string QueuedFile;       // the received file; never changed by the sweeps
  std::string CurrentFile;      // what the next sweep reads: the queued file, then the last output
  std::string Tag = "Unknown";  // reply-block tag, from "ReplyBlockTag:" or "RBRcvEnum:"
  int PublicKeyCount = 0;       // blocks decrypted with a private key
  int ConventionalCount = 0;    // blocks decrypted with a passphrase
  int SweepNumber = 0;          // sweeps finished
  bool Restarted = false;       // the output was restarted with a decrypted inner message (once)
  std::string MessageId;        // for the duplicate check
  bool Partial = false;         // a part of a split message ("message/partial")
  bool InFirstHeader = true;    // no empty line met yet
  bool BeforeFirstDecryption = true;  // no block of this file decrypted yet
  std::string AssembledSenderLine;    // the pseudo-sender line of a reassembled message
  bool PreviewsFinished = false;      // Finish was chosen in a Diagnostic Mode preview
  bool NoFurtherSweep = false;        // set when a sweep starts; a decrypted block clears it
  int ContinueEntry = -1, ContinueSlot = -1;  // the reply-block passphrase that worked last
  // Per reply-block entry and passphrase slot: 0 not tried on this file, 1 tried on an earlier
  // block, 2 failed on the current block (grown as the entries are met).
  std::vector<std::vector<int>> PassphraseState;
};

// The fields of one sweep.
struct SweepState {
  std::string OutputFile;  // a new temporary file in the work folder
  bool FirstLinePending = true;
  bool AfterErrorMarker = false;  // the line right after a "!Decrypt Error!" line
  std::string KeyUsed, EncryptionInfo, ActionsTaken;  // for the preview
};

struct DecryptPass;

// What a block decryption sees of the sweep: the input after the block's first line and the
// output with the writing rule (pseudo-sender line, minimal header) applied.
class SweepIo {
 public:
  virtual ~SweepIo() = default;
  // The next input line (without its line end); false at the end of the input.
  virtual bool ReadLine(std::string& line) = 0;
  // Writes a line through the writing rule.
  virtual void WriteLine(const std::string& line) = 0;
  // Throws away what this sweep has written and starts a new output file.
  virtual void RestartOutput() = 0;
  // Writes a line as it stands (a restarted output's first line).
  virtual void WriteRawLine(const std::string& line) = 0;
  // The input position (before the next line ReadLine gives) and the way back to one.
  virtual std::size_t Tell() const = 0;
  virtual void Seek(std::size_t position) = 0;
  virtual DecryptFileState& File() = 0;
  virtual SweepState& Sweep() = 0;
  virtual DecryptPass& Pass() = 0;
};

struct BlockOutcome {
  bool decrypted = false;  // the block was decrypted and its text written
  bool restarted = false;  // the output was restarted with the decrypted inner message
};

// Decrypts one PGP block: reads the rest of the block from the input, writes the decrypted
// text or the block with its error marker, keeps the file's counts and the pass's progress.
class BlockDecrypter {
 public:
  virtual ~BlockDecrypter() = default;
  virtual BlockOutcome DecryptBlock(const std::string& beginLine, SweepIo& io) = 0;
};

// Copies every block through unchanged (for tests of the sweeps).
class CopyThroughDecrypter : public BlockDecrypter {
 public:
  BlockOutcome DecryptBlock(const std::string& beginLine, SweepIo& io) override;
};

// The state of one call of DecryptPendingMessages.
struct DecryptPass {
  std::string MailFolder, InboxFolder, PartsFolder;
  bool DiagnosticMode = false;
  ReplyBlockTable Table;
  std::vector<int> EntryOrder;
  std::string PassMessageIds;  // ids filed in this call, each followed by CR LF
  long BlocksDecrypted = 0;
  double AttemptScore = 0;
  BlockDecrypter* Decrypter = nullptr;  // never null while files are worked on
  FileSystem* Files = nullptr;          // where filing moves and removes (never null either)
};

}  // namespace zvl
