/*
 * Keeps a text record on disk, one per account, of the messages already filed. Load reduces what
 * an earlier run left to a count per key in before_, rewrites the file as account line plus filed
 * lines, and only then sets file_, which makes the record active. After that the Note calls append
 * one line each, a pending line before the final step and a filed line after it, while
 * TakeFiledBefore uses up the counts. With no active record, the Note calls write nothing and
 * report success.
 */
#include "mail/retrieved_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "core/message_file.h"
#include "core/scrambler.h"
#include "core/write_note.h"
#include "platform/files.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

constexpr char kAccount[] = "account", kPending[] = "pending", kFiled[] = "filed";
constexpr char kNewFile[] = "file", kMailbox[] = "mailbox";
// 16 MiB. Load does not read a larger file, so its lines stay empty and the file is removed like
// an empty record.
constexpr std::uintmax_t kMaxRecordBytes = 16u << 20;
// Part of the digest's definition: SpanDigest hashes block by block, so another size gives long
// spans another digest and pending lines already on disk would no longer match.
constexpr std::size_t kSpanBlock = 65536;

// Paths and account names go into the record as hex, so a tab or line break in them cannot split a
// field or a line.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', pos);
    // Without a further tab the count is huge and substr stops at the end of the line, which gives
    // the last field.
    fields.push_back(line.substr(pos, tab - pos));
    if (tab == std::string::npos) return fields;
    pos = tab + 1;
  }
}

// The whole lines of the record; a last line that a cut write left without its end is dropped.
std::vector<std::string> WholeLines(std::string bytes) {
  const std::size_t end = bytes.rfind("\r\n");
  bytes.resize(end == std::string::npos ? 0 : end + 2);
  return FileLines(bytes);
}

// Gives -1 for empty text or trailing characters ("12x"), which Happened then refuses as an
// offset.
long long Number(const std::string& text) {
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  return end && *end == '\0' && !text.empty() ? n : -1;
}

// Whether the filing a pending line describes became final before the run was cut.
bool Happened(const std::vector<std::string>& f) {
  // Field 3 is the path in hex for both kinds; a mailbox line adds identity, start, end and digest
  // as fields 4 to 7.
  if (f.size() >= 4 && f[2] == kNewFile) {
    struct stat info {};
    return ::lstat(Unhex(f[3]).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }
  if (f.size() < 8 || f[2] != kMailbox) return false;
  const long long from = Number(f[5]), to = Number(f[6]);
  std::string id, digest;
  // Identity and digest must both match: a mailbox that was replaced, or whose span was cut off or
  // overwritten, counts as not filed.
  return from >= 0 && to > from && RetrievedRecord::SpanDigest(Unhex(f[3]), from, to, id, digest) &&
         id == f[4] && digest == f[7];
}

}  // namespace

bool RetrievedRecord::SpanDigest(const std::string& path, long long from, long long to,
                                 std::string& id, std::string& digest) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // A file shorter than the span's end no longer holds the whole append.
  bool ok = ::fstat(fd, &info) == 0 && info.st_size >= to;
  id = FileIdentity(fd);
  std::string chain, block(kSpanBlock, '\0');
  for (long long at = from; ok && at < to;) {
    const auto want = static_cast<std::size_t>(std::min<long long>(to - at, kSpanBlock));
    const ssize_t n = ::pread(fd, block.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    // Each digest covers the one before it plus the next block, so one block at a time is in
    // memory. A span of 100000 bytes is hashed as 65536 and then 34464 bytes.
    if (ok) chain = Sha256(chain + block.substr(0, static_cast<std::size_t>(n)));
    at += n;
  }
  ::close(fd);
  digest = Hex(chain);
  return ok;
}

bool RetrievedRecord::Load(const std::string& server, const std::string& user, std::string& error) {
  // Cleared first, so that a failed Load leaves the record inactive instead of pointing at the
  // previous account's file.
  file_.clear();
  before_.clear();
  entries_ = 0;
  const fs::path folder = WriteNoteFolder();
  if (folder.empty()) return true;
  const std::string account = Hex(server + "\n" + user);
  // The name holds only 16 digits of the digest, so the full account in the first line decides
  // whether the file belongs to this account.
  const fs::path file = folder / ("POP3-" + Hex(Sha256(account)).substr(0, 16) + ".UID");
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string bytes;
  const auto size = fs::file_size(file, ec);
  const bool present = !ec;
  // A record too large to be ours, or of another account, says nothing of this one.
  if (present && size <= kMaxRecordBytes && !ReadFileBytes(file, bytes)) {
    error = file.string() + ": cannot be read";
    return false;
  }
  const std::vector<std::string> lines = WholeLines(bytes);
  // Pending lines wait in a queue per key, and a filed line closes the oldest. Two pending lines
  // and one filed line for a key leave one for Happened to check.
  std::map<std::string, std::deque<std::vector<std::string>>> open;
  const bool ours = !lines.empty() && lines[0] == std::string(kAccount) + "\t" + account;
  for (std::size_t i = 1; ours && i < lines.size(); ++i) {
    std::vector<std::string> f = Fields(lines[i]);
    if (f.size() >= 2 && f[0] == kPending) {
      open[f[1]].push_back(std::move(f));
    } else if (f.size() == 2 && f[0] == kFiled) {
      ++before_[f[1]];
      auto it = open.find(f[1]);
      if (it != open.end() && !it->second.empty()) it->second.pop_front();
    }
  }
  for (const auto& [key, pending] : open)
    for (const auto& f : pending)
      if (Happened(f)) ++before_[key];
  // A key filed twice gets two filed lines, so the counts survive another cut run; pending lines
  // are settled by now and are not carried over.
  std::string settled = std::string(kAccount) + "\t" + account + "\r\n";
  for (const auto& [key, count] : before_) {
    entries_ += static_cast<std::size_t>(count);
    for (int n = 0; n < count; ++n) settled += std::string(kFiled) + "\t" + key + "\r\n";
  }
  std::string why;
  if (entries_ == 0 && present && ::unlink(file.c_str()) != 0 && errno != ENOENT) {
    error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  if (entries_ > 0 && !WriteFileAtomic(file, settled, &why, 0600)) {
    error = file.string() + ": " + why;
    return false;
  }
  SyncFolder(folder);
  file_ = file;
  account_ = account;
  return true;
}

bool RetrievedRecord::TakeFiledBefore(const std::string& key) {
  auto it = before_.find(key);
  if (it == before_.end()) return false;
  // With a count of 2, two calls return true and the third returns false. The file and entries_
  // stay as they are.
  if (--it->second == 0) before_.erase(it);
  return true;
}

bool RetrievedRecord::Append(const std::string& line, std::string& error) {
  if (!Active()) return true;
  struct stat info {};
  // Must be asked before the open below, whose O_CREAT would make the file exist in either case.
  const bool made = ::lstat(file_.c_str(), &info) != 0;
  // A record made afresh (Load removes an empty one) begins with its account line.
  std::string text = made ? std::string(kAccount) + "\t" + account_ + "\r\n" : "";
  const int fd =
      ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = file_.string() + ": " + std::strerror(errno);
    return false;
  }
  text += line + "\r\n";
  bool ok = true;
  // A write may take only part of the text, so the loop goes on from the first byte not yet
  // written.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // EINVAL means the file system cannot sync this file, which is not counted as a failure.
  ok = ok && (::fsync(fd) == 0 || errno == EINVAL);
  if (!ok) error = file_.string() + ": " + std::strerror(errno);
  ::close(fd);
  if (made) SyncFolder(file_.parent_path());
  return ok;
}

bool RetrievedRecord::NoteNewFile(const std::string& key, const std::string& path,
                                  std::string& error) {
  return Append(std::string(kPending) + "\t" + key + "\t" + kNewFile + "\t" + Hex(path), error);
}

bool RetrievedRecord::NoteAppend(const std::string& key, const std::string& mailbox, long long from,
                                 std::string& error) {
  if (!Active()) return true;
  struct stat info {};
  std::string id, digest;
  // The current file size is taken as the span's end, so nothing else may be appended before this
  // call. An append that grew the mailbox from 1000 to 1500 bytes is noted as 1000 and 1500.
  if (::stat(mailbox.c_str(), &info) != 0 || !SpanDigest(mailbox, from, info.st_size, id, digest)) {
    error = mailbox + ": cannot be read back";
    return false;
  }
  return Append(std::string(kPending) + "\t" + key + "\t" + kMailbox + "\t" + Hex(mailbox) + "\t" +
                    id + "\t" + std::to_string(from) + "\t" + std::to_string(info.st_size) + "\t" +
                    digest,
                error);
}

bool RetrievedRecord::NoteFiled(const std::string& key, std::string& error) {
  if (!Append(std::string(kFiled) + "\t" + key, error)) return false;
  // Only filed lines count towards kMaxEntries, and only once they are written.
  ++entries_;
  return true;
}

// file_ stays set, so the record remains active and the next Append starts a new file with its
// account line.
void RetrievedRecord::Clear() {
  if (!Active()) return;
  ::unlink(file_.c_str());
  SyncFolder(file_.parent_path());
  before_.clear();
  entries_ = 0;
}

void ContentKey::Reset() {
  digest_.clear();
  size_ = 0;
}

void ContentKey::Add(const std::string& bytes) {
  // The result depends on how the bytes are cut: "ab" in one call differs from "a" and then "b".
  // Equal messages get equal keys only when added in the same pieces.
  digest_ = Sha256(digest_ + bytes);
  size_ += static_cast<long long>(bytes.size());
}

std::string ContentKey::Key() const { return "H" + std::to_string(size_) + "." + Hex(digest_); }

}  // namespace zvl
