#pragma once
// The viewer's commands on the selected messages of the folder shown: move or copy them into
// another folder, delete or wipe them whole or in part, mark them read or unread, and empty
// the trash. A message is its ".ML0"/".ML1" pair with the companions ".BK" and "._*"; any
// other listed file is handled under its own name.
#include <string>
#include <system_error>

namespace zvl {

class MailViewer;

// The file operations a move is made of, so tests can make one fail. Each reports its failure
// in `ec` and leaves the files as they were.
class MailFileOps {
 public:
  virtual ~MailFileOps() = default;
  virtual void Rename(const std::string& from, const std::string& to, std::error_code& ec);
  // Copies `from` over `to` (replacing a file of that name) completely, or leaves no `to`.
  virtual void Copy(const std::string& from, const std::string& to, std::error_code& ec);
  virtual void Remove(const std::string& path, std::error_code& ec);
};
// The real file system.
MailFileOps& RealMailFileOps();

// Moves one file: a rename, or when the rename fails (another file system) a complete copy
// followed by deleting the source. Throws std::system_error (its what() the system's error
// text) when the file could not be moved; the source is then still there.
void MoveMailFile(const std::string& source, const std::string& target,
                  MailFileOps& ops = RealMailFileOps());

// Moves (mode 2) or copies (any other mode) the selected messages of the viewer into a
// folder, making it when missing, and refreshes the viewer. Every ".ML" message takes a new
// random stem in the target. In move mode a message the decryption pass works on or has
// queued stays where it is. Failures are told in message boxes.
void MoveSelectedMessages(MailViewer& viewer, const std::string& targetFolder, int mode,
                          MailFileOps& ops = RealMailFileOps());

// "Selected Messages" delete and wipe items 0..6: 0 whole messages, 1 the original only, 2
// the decrypted copy only, 3 nothing, 4..6 the same with the wipe command. Asks first.
void DeleteSelectedMessages(MailViewer& viewer, int item);

// Mark Read (unread false) / Mark Unread (true) on the selected entries.
void MarkSelectedMessages(MailViewer& viewer, bool unread);

// Empties the trash folders and offers to delete parts older than 10 days in "Multi".
void EmptyTrash(MailViewer& viewer);

}  // namespace zvl
