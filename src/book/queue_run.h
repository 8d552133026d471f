#pragma once
// The working record of one queueing run of a book window and the stages that fill it. Each
// stage is a function of the run and the window's BookDocument and ends in one of three
// outcomes: go on, the error exit (ErrorText shown in an error box) or the silent exit (the
// user cancelled, or a step already showed its own box). QueueBook (queue_book.h) runs the
// stages and owns the exits.
#include <string>
#include <vector>

#include "core/state.h"

namespace zvl {

class BookDocument;

enum class StageOutcome { Go, Error, Silent };

// Modes of a run.
namespace queuemode {
constexpr int Queue = 0, Replay = 1;
}

// One part of the message: row 0 the text, rows 1.. the attachments.
struct PartRow {
  std::string Path;
  std::string Method;      // "None", "MIME 7bit", ..., "MIME base64 <type>", "UUE"
  std::string EncryptKey;  // a key text, or TAB + "Conventional"
  std::string SignKey;
  std::string Charset;  // the charset of a text part; empty: the method's default
};

// The EncryptKey that marks conventional encryption.
inline const std::string kConventionalMark = "\tConventional";

struct QueueRun {
  // --- the start of the run ---
  int Mode = queuemode::Queue;
  int Profile = 0;
  bool Preview = false;

  // --- checks and questions ---
  std::string Destination;
  std::string Nym;
  std::string NymCommands;
  bool IsPost = false;
  std::vector<std::string> HeaderLines;  // an empty entry is a dropped line
  std::string MovedHeaders;
  std::string WorkFolder;
  int ArchiveType = 0;
  std::string ArchiveTarget;
  std::string ReplayFile;
  int HopCount = 0;
  std::vector<std::string> HopNames, HopDirectives;
  bool HasAuto = false;
  int Split = 0;
  double SplitSize = 0;
  std::string Subject;
  double Chains = 1;
  int ChainType = 0;
  bool Remix = false;
  bool OldMixExit = false;
  HopLimitRecord Limits;
  std::string ErrorText;

  // --- message text and MIME body ---
  std::vector<PartRow> PartTable;
  int AttachmentCount = 0;
  bool IsMime = false;
  std::string Boundary;
  std::string MimeHeader;
  std::string ExtraHeaders;
  std::string MessageFile;
  long long MessageLength = 0;
  int EncryptedAttachmentCount = 0;
  std::string ArchiveBody;

  // --- PGP ---
  std::string SignPassphrase;
  std::vector<std::string> ReplayFiles;
  std::string StageError;

  // --- splitting and nym wrapping ---
  int PartCount = 1;
  std::string SplitBase;
  std::string PartId;
  std::string NymKey;
  // the pass of the part loop
  int PartIndex = 0;
  std::string PartStatus;
  std::string PartRecipient;
  std::string EntryHeaders;
  std::string PartFile;
  std::string NymPacket;
  std::string NymServerName;

  // --- chain stage and commit ---
  std::vector<std::string> ResolvedHops;
  std::string PacketFile;
  int PacketCount = 0;
  int PacketTotal = 0;
  long long FinalPacketSize = 0;
  std::string QueueBase;
  int EntryCount = 0;

  // --- archive ---
  std::string ArchivedBook;

  QueueRun() = default;
  QueueRun(const QueueRun&) = delete;
  QueueRun& operator=(const QueueRun&) = delete;
  // A run that leaves early still overwrites the signing passphrase.
  ~QueueRun();
};

// The split base of a message that is not split: it names no file.
inline const std::string kNoSplitBase(21, '@');

// The error exit of a stage: text is what the error box shows.
inline StageOutcome StageFailed(QueueRun& run, const std::string& text) {
  run.ErrorText = text;
  return StageOutcome::Error;
}

// The book's base: the folder and file name of BookPaths(slot) without its extension.
std::string BookBase(const BookDocument& doc);

// Stage 2: the checks and questions before anything is built.
StageOutcome RunQueueChecks(QueueRun& run, BookDocument& doc);

// Stage 3 and 4: the full-stop check (both modes), then in Queue mode the attachments, the
// text part, the MIME form and the message file with every part encoded, encrypted or signed.
StageOutcome BuildMessageFile(QueueRun& run, BookDocument& doc);

}  // namespace zvl
