#pragma once
// Notes of writes in progress into the mail store, kept in the data folder's "Notes" folder,
// so that a write cut by a crash (or a kill) is undone at the next start: a new message file
// still under its own temporary name is deleted, a mailbox is cut back to the length it had
// before the append began. A note is on the disk before the write's first byte and goes only
// after the write is whole and on the disk (or undone).
#include <cstdint>
#include <filesystem>
#include <string>

namespace zvl {

class WriteNote {
 public:
  WriteNote() = default;
  ~WriteNote() = default;  // a note left alone stays: the next start acts on it
  WriteNote(const WriteNote&) = delete;
  WriteNote& operator=(const WriteNote&) = delete;

  // The file `tempPath`, a new message under its temporary name, is being written.
  bool NoteNewFile(const std::string& tempPath, std::string& error);
  // `path` (device and inode `id`) is being appended to; it was `oldLength` bytes long, or
  // -1: the append made it.
  bool NoteAppend(const std::string& path, long long oldLength, const std::string& id,
                  std::string& error);
  // The write files what was decrypted from the received message `received`: a write undone at
  // the next start puts `received` in the decrypt queue again, so it is decrypted and filed
  // once more rather than left undecrypted with nothing to say so. Set before the Note call.
  void DecryptAgain(const std::string& received) { decryptAgain_ = received; }
  // The write is whole and on the disk, or undone: the note goes, durably.
  void Remove();
  // Lets go of the note without removing it: the next start acts on it.
  void Keep() { file_.clear(); }
  bool Active() const { return !file_.empty(); }

 private:
  bool Write(std::string text, std::string& error);
  std::filesystem::path file_;
  std::string decryptAgain_;
};

// The folder of the notes: the data folder's "Notes" (none without a data folder).
std::filesystem::path WriteNoteFolder();
// "device:inode" of an open file, the identity a mailbox note checks before cutting.
std::string FileIdentity(int fd);
// Brings a folder's entries (a rename, a new or removed name) to the disk.
void SyncFolder(const std::filesystem::path& folder);
// At start-up: undoes every write a note is left of (and queues again for decryption the
// received files such a write was filing), then removes the notes.
void FinishInterruptedWrites();

}  // namespace zvl
