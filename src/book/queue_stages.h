#pragma once
// The stages of a queueing run after the message file, shared between their files: the part
// loop (split, nym wrapping, Replay parts), the chain stage of each part, the archive record,
// the replay files and the commit. Internal to QueueBook.
#include <string>
#include <vector>

#include "book/queue_run.h"

namespace zvl {

class BookDocument;

// Stage 5 with the chain stage of every part (stage 6).
StageOutcome RunPartLoop(QueueRun& run, BookDocument& doc);
// Stage 6 for the part of the current pass.
StageOutcome ChainStage(QueueRun& run, BookDocument& doc);
// Stage 7: the archive record (ArchiveType not 0) and the replay-file step.
StageOutcome ArchiveStep(QueueRun& run, BookDocument& doc);
void ReplayFileStep(QueueRun& run, BookDocument& doc);
// Stage 8: the commit of the held entries and the success report.
StageOutcome CommitRun(QueueRun& run, BookDocument& doc);

// The size limit of a nym server from its capability words: the number after " klen" times
// 1024, 0 when there is none. A nym message of `size` bytes (the larger of plain and
// encrypted) is too large when size + 1024 exceeds a non-zero limit.
double NymSizeLimit(const std::string& caps);
bool NymTooLarge(double limit, long long size);

// The replay code of part n: two letters, "AA" for part 0, "AB", ..., "BA" for part 26.
std::string ReplayCode(int part);
// The book's replay file of a code ("AA", ..., or "@@").
std::string ReplayPath(const BookDocument& doc, const std::string& code);
// The book's replay files: the files of the book's folder named the book's name (`base` is the
// book's path without its extension), "._" and anything. The name is taken literally: a "*" or
// "?" in it matches nothing but itself, so no other book's files are ever counted.
std::vector<std::string> BookReplayFiles(const std::string& base);
// Deletes them; true when none is left afterwards.
bool DeleteBookReplayFiles(const std::string& base);
// One replay file exists (the exact path, never a pattern).
bool ReplayFileExists(const std::string& path);
// Makes `path` exist as a file of mode 0600 when it does not exist yet: the queueing writes
// the plain text of outgoing mail, which nobody else may read even for a moment.
void CreatePrivateFile(const std::string& path);
// Copies a file whole to a new file of mode 0600 (plain text of outgoing mail); throws on failure.
void CopyPrivate(const std::string& from, const std::string& to);
// The size of a file in bytes; 0 when it does not exist.
long long FileBytes(const std::string& path);
// Whole numbers as decimal text.
std::string Num(double value);

// Clean-ups. Deletes the split part files.
void DeleteSplitParts(const QueueRun& run);
// Deletes the run's held queue entries (QueueBase + "*.T*" in the queue folder).
void DeleteHeldEntries(const QueueRun& run);
// In Queue mode with Save Replay on: deletes the book's replay files (base + "._*").
void DeleteRunReplayFiles(const QueueRun& run, const BookDocument& doc);

// The window went away while the run waited: the run leaves by the silent exit.
bool WindowGone(const BookDocument& doc);

}  // namespace zvl
