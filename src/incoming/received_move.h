#pragma once
// Moving a received message file along with its decrypted copy. Where both folders share a
// file system the move is one rename. Elsewhere it is a copy and a removal, noted first in the
// move list of the mail folder ("ZVL2MOVE.IDX", one "from<Tab>to" line a move), so that a
// pass killed between the two finishes the move the next time it runs and the message never
// stays in both folders.
#include <string>

#include "platform/files.h"

namespace zvl {

inline constexpr char kMoveListName[] = "ZVL2MOVE.IDX";

// Moves `from` to `to` (an existing `to` is replaced). Throws std::runtime_error when the move
// cannot be made; the file then stays where it was.
void MoveReceivedFile(FileSystem& files, const std::string& mailFolder, const std::string& from,
                      const std::string& to);

// Carries out the moves a killed pass left noted, then empties the list. A move that fails
// again stays noted.
void FinishInterruptedMoves(FileSystem& files, const std::string& mailFolder);

}  // namespace zvl
