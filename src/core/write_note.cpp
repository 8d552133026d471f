#include "core/write_note.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/decrypt_queue_store.h"
#include "core/message_file.h"
#include "core/state.h"
#include "core/util_file.h"
#include "platform/files.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

constexpr char kNoteExtension[] = ".NOT";
constexpr char kNewFile[] = "new";
constexpr char kAppend[] = "append";
constexpr char kDecryptAgain[] = "decrypt";

// A cut append: when the file is still the noted one, what was added goes (the whole file,
// when the append made it: oldLength -1).
void CutBack(const std::string& path, long long oldLength, const std::string& id) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  const bool ours = FileIdentity(fd) == id && ::fstat(fd, &info) == 0;
  if (ours && oldLength < 0)
    ::unlink(path.c_str());
  else if (ours && info.st_size > oldLength && ::ftruncate(fd, oldLength) == 0)
    ::fsync(fd);
  ::close(fd);
}

// Acts on one note. One that cannot be read names nothing to undo; it is removed all the same.
void Undo(const fs::path& note) {
  std::string text;
  if (!ReadFileBytes(note, text)) return;
  const std::vector<std::string> lines = FileLines(text);
  if (lines.size() >= 2 && lines[0] == kNewFile) {
    // Only our own temporary name is ever deleted.
    if (SplitPath(lines[1], 3) == "tmj") ::unlink(lines[1].c_str());
  } else if (lines.size() >= 4 && lines[0] == kAppend) {
    char* end = nullptr;
    const long long length = std::strtoll(lines[2].c_str(), &end, 10);
    if (end && *end == '\0' && length >= -1) CutBack(lines[1], length, lines[3]);
  }
  // The write filed a decrypted message: the received file is decrypted again, whatever of
  // the write was undone (one whose note was all that was left is only filed once more, under
  // the same name or cut and appended again).
  for (std::size_t k = 2; k + 1 < lines.size(); ++k) {
    std::error_code ec;
    if (lines[k] == kDecryptAgain && fs::is_regular_file(lines[k + 1], ec))
      StoreInDecryptQueue(lines[k + 1]);
  }
}

}  // namespace

fs::path WriteNoteFolder() {
  const fs::path& data = St().DataDir;
  return data.empty() ? fs::path() : data / "Notes";
}

std::string FileIdentity(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino));
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool WriteNote::Write(std::string text, std::string& error) {
  Remove();
  if (!decryptAgain_.empty()) text += std::string(kDecryptAgain) + "\r\n" + decryptAgain_ + "\r\n";
  const fs::path folder = WriteNoteFolder();
  if (folder.empty()) return true;  // no data folder (a bare test state): nothing to note in
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path file = folder / (RandomName(8) + kNoteExtension);
  std::string why;
  if (!WriteFileAtomic(file, text, &why, 0600)) {
    error = "cannot note the write: " + why;
    return false;
  }
  SyncFolder(folder);
  file_ = file;
  return true;
}

bool WriteNote::NoteNewFile(const std::string& tempPath, std::string& error) {
  return Write(std::string(kNewFile) + "\r\n" + tempPath + "\r\n", error);
}

bool WriteNote::NoteAppend(const std::string& path, long long oldLength, const std::string& id,
                           std::string& error) {
  return Write(std::string(kAppend) + "\r\n" + path + "\r\n" + std::to_string(oldLength) + "\r\n" +
                   id + "\r\n",
               error);
}

void WriteNote::Remove() {
  if (file_.empty()) return;
  ::unlink(file_.c_str());
  SyncFolder(file_.parent_path());
  file_.clear();
}

void FinishInterruptedWrites() {
  const fs::path folder = WriteNoteFolder();
  if (folder.empty()) return;
  for (const auto& note : ListMatching(folder, std::string("*") + kNoteExtension)) {
    Undo(note);
    ::unlink(note.c_str());
  }
  // Copies of notes a crash cut before they had their name.
  for (const auto& copy : ListMatching(folder, "*.tmj")) ::unlink(copy.c_str());
  SyncFolder(folder);
}

}  // namespace zvl
