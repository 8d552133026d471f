#include "incoming/received_move.h"

#include <stdexcept>
#include <vector>

#include "core/message_file.h"
#include "core/text_basics.h"

namespace zvl {

namespace {

std::string MoveListPath(const std::string& mailFolder) { return mailFolder + "/" + kMoveListName; }

std::vector<std::string> NotedMoves(FileSystem& files, const std::string& list) {
  std::string bytes;
  if (!files.Stat(list).exists || !ReadFileBytes(list, bytes)) return {};
  std::vector<std::string> moves;
  for (const std::string& line : FileLines(bytes))
    if (line.find('\t') != std::string::npos) moves.push_back(line);
  return moves;
}

// The list holds exactly `moves`; an empty list is removed.
bool WriteMoves(FileSystem& files, const std::string& list, const std::vector<std::string>& moves,
                std::string& error) {
  if (moves.empty()) return !files.Stat(list).exists || files.RemoveFile(list, error);
  std::string bytes;
  for (const std::string& m : moves) bytes += m + kCrLf;
  return WriteFileAtomic(list, bytes, &error, 0600);
}

// The copy is noted while it is under its own name, so a crash leaves no copy of the message
// under a name no window shows (the next start removes it; the move is noted to be done again).
bool CopyThenRemove(FileSystem& files, const std::string& from, const std::string& to,
                    std::string& error) {
  return CopyMessageFile(from, to, error, true) && files.RemoveFile(from, error);
}

}  // namespace

void MoveReceivedFile(FileSystem& files, const std::string& mailFolder, const std::string& from,
                      const std::string& to) {
  std::string error;
  if (files.Rename(from, to, error)) return;
  const std::string list = MoveListPath(mailFolder);
  std::vector<std::string> moves = NotedMoves(files, list);
  const std::string note = from + "\t" + to;
  moves.push_back(note);
  if (!WriteMoves(files, list, moves, error) || !CopyThenRemove(files, from, to, error))
    throw std::runtime_error(from + ": " + error);
  moves.pop_back();
  std::string ignored;  // a note left behind only repeats a finished move
  WriteMoves(files, list, moves, ignored);
}

void FinishInterruptedMoves(FileSystem& files, const std::string& mailFolder) {
  const std::string list = MoveListPath(mailFolder);
  std::vector<std::string> left;
  for (const std::string& note : NotedMoves(files, list)) {
    const std::size_t tab = note.find('\t');
    const std::string from = note.substr(0, tab), to = note.substr(tab + 1);
    std::string error;
    // Gone: the copy was made and the received file removed; only the note was left.
    if (files.Stat(from).exists && !CopyThenRemove(files, from, to, error)) left.push_back(note);
  }
  std::string ignored;
  WriteMoves(files, list, left, ignored);
}

}  // namespace zvl
