/*
 * Matches names against wildcards, reads and replaces whole files, and carries out folder
 * operations with direct POSIX calls, reporting failures by return value. WriteFileAtomic and
 * CopyFile share one path: OpenExclusiveTemp makes a file in the target's folder, WriteAll fills
 * it, and a rename puts it in place as the last step. Error texts come from errno, so they must be
 * taken before any cleanup call can change it. MoveFile builds on the FileSystem interface, whose
 * one real implementation RealFileSystem hands out.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/random.h"

namespace zvl {

namespace {

const char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Compares from the two positions on, calling itself for each star. "*.T*" on "a.b.txt": the first
// star fails with the tails at 0, 1 and 2, then ".t" fits at 3 and the last star takes "xt".
bool MatchFrom(const std::string& p, std::size_t pi, const std::string& n, std::size_t ni) {
  while (pi < p.size()) {
    char c = p[pi];
    if (c == '*') {
      // The bound includes n.size(), so that a star can also stand for nothing at the end of the
      // name.
      for (std::size_t k = ni; k <= n.size(); ++k)
        if (MatchFrom(p, pi + 1, n, k)) return true;
      return false;
    }
    if (ni >= n.size()) return false;
    if (c != '?' && Fold(c) != Fold(n[ni])) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

// write may take only part of the bytes, so the loop goes on from where it stopped. On false,
// errno still holds the reason for the caller's message.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// O_EXCL makes the open fail on a name already in use, so no existing file is ever opened. Only
// that case draws a new name, up to 100 times; any other error would repeat and ends the search at
// once. `made` is set on success only.
int OpenExclusiveTemp(const fs::path& folder, unsigned mode, fs::path& made) {
  for (int tries = 0; tries < 100; ++tries) {
    fs::path p = folder / (RandomText(6, kNameAlphabet) + ".tmj");
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      made = p;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // "*.*" means every file in the DOS world, also one without a dot.
  if (pattern == "*.*") return true;
  // The common "*.EXT" form is a plain comparison of the name's end.
  if (pattern.size() > 1 && pattern[0] == '*' &&
      pattern.find_first_of("*?", 1) == std::string::npos) {
    // For "*.TBK" n is 4, so "a.tbk" is compared from its offset 1 on.
    const std::size_t n = pattern.size() - 1;
    if (name.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (Fold(pattern[1 + i]) != Fold(name[name.size() - n + i])) return false;
    return true;
  }
  return MatchFrom(pattern, 0, name, 0);
}

namespace {

std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The last piece sets start to one past the size, which ends the loop. "*.TBK; *.BK" has 11
  // characters: the pieces start at 0 and 6, then start becomes 12.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    // For a piece of blanks only, this erases everything, and the piece is then dropped instead of
    // becoming an empty pattern.
    one.erase(0, one.find_first_not_of(' '));
    one.erase(one.find_last_not_of(' ') + 1);
    if (!one.empty()) out.push_back(one);
    start = end + 1;
  }
  return out;
}

}  // namespace

bool WildcardListMatch(const std::string& patterns, const std::string& name) {
  for (const auto& p : SplitPatterns(patterns))
    if (WildcardMatch(p, name)) return true;
  return false;
}

std::vector<fs::path> ListMatching(const fs::path& folder, const std::string& pattern) {
  std::vector<std::pair<std::string, fs::path>> found;
  const auto patterns = SplitPatterns(pattern);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // This follows symbolic links, so a link to a regular file is listed here, unlike in
    // ListFiles. A failed check skips just this entry: the increment sets ec anew before the loop
    // tests it.
    if (!it->is_regular_file(ec)) continue;
    const std::string& full = it->path().native();
    std::string name = full.substr(full.rfind('/') + 1);
    for (const auto& p : patterns) {
      if (WildcardMatch(p, name)) {
        found.emplace_back(std::move(name), it->path());
        // One match is enough: going on could list the file twice, and `name` has been moved away
        // already.
        break;
      }
    }
  }
  // Names of one folder sort as their paths do, and compare faster.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<fs::path> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// Plain reads straight into the string, not a file stream: the pgp program reads its input on
// every hop, and a stream would first build the C++ locale it never uses. A regular file takes
// one read: a short read that brought the whole size the file had on opening is its end (a
// short read before that, as some network file systems give, reads on).
bool ReadFileBytes(const fs::path& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A file that says it is empty may be a pseudo file (/proc, /sys) with no size to tell: it
  // is read to its end like a pipe.
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  std::string bytes;
  std::size_t have = 0;
  bool ok = true;
  while (true) {
    // The extra byte lets a full buffer be told from a finished file. With a size of 5000 the
    // buffer holds 5001: a read of 5000 leaves room and ends the loop, while one of 5001 means the
    // file has grown and reading goes on.
    std::size_t want = regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
    if (bytes.size() < have + want) bytes.resize(have + std::max<std::size_t>(want, 4096));
    ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    have += static_cast<std::size_t>(n);
    if (n == 0 || (regular && have < bytes.size() && have >= static_cast<std::size_t>(st.st_size)))
      break;
  }
  close(fd);
  if (!ok) return false;
  // Cuts off the unused part of the buffer. `out` is assigned only after this, so a failed read
  // leaves the caller's string as it was.
  bytes.resize(have);
  out = std::move(bytes);
  return true;
}

bool WriteFileAtomic(const fs::path& path, const std::string& bytes, std::string* error,
                     unsigned mode, const std::string& tempName) {
  // A bare file name has an empty parent, which stands for the current folder. The copy must be in
  // the target's own folder because a rename cannot cross file systems.
  fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::path tmp;
  int fd = -1;
  // A temporary name equal to the target would make the unlink below delete the old file before
  // the new one exists, so a random name is used then.
  if (tempName.empty() || folder / tempName == path) {
    fd = OpenExclusiveTemp(folder, mode, tmp);
  } else {
    tmp = folder / tempName;
    ::unlink(tmp.c_str());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // With the path cleared, fail() does not unlink something this call did not create.
    if (fd < 0) tmp.clear();
  }
  // The message is built first, since close and unlink may change errno.
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!tmp.empty()) ::unlink(tmp.c_str());
    return false;
  };
  if (fd < 0) return fail("cannot create a temporary copy");
  if (!WriteAll(fd, bytes)) return fail("cannot write the new copy");
  // The mode given to open is reduced by the process's umask; fchmod sets exactly the bits asked
  // for.
  if (::fchmod(fd, mode) != 0) return fail("cannot set the file mode");
  // The bytes must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (::fsync(fd) != 0) return fail("cannot flush the new copy");
  if (::close(fd) != 0) {
    // The descriptor is gone even when close reports an error, so fail() must not close it again:
    // the number could by then belong to another file.
    fd = -1;
    return fail("cannot close the new copy");
  }
  fd = -1;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace the old file");
  return true;
}

// The empty file stays on disk to hold its name; removing it is up to the caller.
fs::path CreateTempFile(const fs::path& folder) {
  fs::path made;
  int fd = OpenExclusiveTemp(folder, 0600, made);
  if (fd < 0) return {};
  ::close(fd);
  return made;
}

namespace {

std::string Why() { return std::strerror(errno); }

class RealFiles : public FileSystem {
 public:
  FileInfo Stat(const fs::path& path) override {
    FileInfo info;
    struct stat st {};
    // Any lstat failure, not only a missing path, comes back as exists == false with the other
    // fields at their defaults.
    if (::lstat(path.c_str(), &st) != 0) return info;
    info.exists = true;
    info.isLink = S_ISLNK(st.st_mode);
    info.isFolder = S_ISDIR(st.st_mode);
    info.isFile = S_ISREG(st.st_mode);
    info.size = static_cast<std::uintmax_t>(st.st_size);
    info.modified = static_cast<std::int64_t>(st.st_mtime);
    return info;
  }

  bool ListFolders(const fs::path& folder, std::vector<std::string>& names,
                   std::string& error) override {
    return List(folder, names, error, true);
  }

  bool ListFiles(const fs::path& folder, std::vector<std::string>& names,
                 std::string& error) override {
    return List(folder, names, error, false);
  }

  bool MakeFolder(const fs::path& path, std::string& error) override {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    error = Why();
    return false;
  }

  bool RemoveFolder(const fs::path& path, std::string& error) override {
    if (::rmdir(path.c_str()) == 0) return true;
    error = Why();
    return false;
  }

  bool RemoveFile(const fs::path& path, std::string& error) override {
    if (::unlink(path.c_str()) == 0) return true;
    error = Why();
    return false;
  }

  bool Rename(const fs::path& from, const fs::path& to, std::string& error) override {
    // The kernel checks for the target and renames in one step, so a target that appears at the
    // last moment is refused too, which a separate check beforehand could not ensure.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    lastErrno = errno;
    error = Why();
    return false;
  }

  bool CopyFile(const fs::path& from, const fs::path& to, bool replace,
                std::string& error) override {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(error, -1, -1, {});
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (errno == 0 || S_ISDIR(st.st_mode)) errno = EISDIR;
      return Fail(error, in, -1, {});
    }
    fs::path folder = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    fs::path tmp;
    // The copy stays readable by its owner alone until it is complete; the source's permissions
    // are applied just before the rename.
    int out = OpenExclusiveTemp(folder, 0600, tmp);
    if (out < 0) return Fail(error, in, -1, {});
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(error, in, out, tmp);
      if (n == 0) break;
      if (!WriteAll(out, std::string(buf, static_cast<std::size_t>(n))))
        return Fail(error, in, out, tmp);
    }
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    if (::fchmod(out, st.st_mode & 07777) != 0 || ::fsync(out) != 0)
      return Fail(error, in, out, tmp);
    ::close(in);
    // Both descriptors are closed by now, so -1 is passed for each and only the temporary file is
    // left to remove.
    if (::close(out) != 0) return Fail(error, -1, -1, tmp);
    int flags = replace ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, to.c_str(), flags) != 0)
      return Fail(error, -1, -1, tmp);
    return true;
  }

  int lastErrno = 0;

 private:
  // Cleans up after a failed copy; -1 or an empty path means there is nothing to close or remove.
  // The text and errno are saved first because the cleanup calls may overwrite errno, which is
  // then put back for the caller.
  static bool Fail(std::string& error, int in, int out, const fs::path& tmp) {
    error = Why();
    int keep = errno;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (!tmp.empty()) ::unlink(tmp.c_str());
    errno = keep;
    return false;
  }

  static bool List(const fs::path& folder, std::vector<std::string>& names, std::string& error,
                   bool folders) {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
      error = Why();
      return false;
    }
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // errno starts from zero.
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = e->d_type;
      // Some file systems do not fill in the type, so it is looked up without following links.
      // Whatever is neither folder nor regular file becomes DT_LNK, which neither listing accepts.
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      if (folders ? type == DT_DIR : type == DT_REG) names.push_back(name);
      errno = 0;
    }
    bool ok = errno == 0;
    if (!ok) error = Why();
    ::closedir(dir);
    return ok;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static RealFiles files;
  return files;
}

bool MoveFile(FileSystem& files, const fs::path& from, const fs::path& to, std::string& error) {
  if (files.Rename(from, to, error)) return true;
  // Only a move across file systems goes on as a copy; any other refusal stands.
  FileInfo a = files.Stat(from), b = files.Stat(to.parent_path());
  // Here and in the device checks below, `error` keeps the text of the refused rename.
  if (!a.exists || !b.exists || files.Stat(to).exists) return false;
  struct stat sa {
  }, sb{};
  // FileInfo carries no device number, so this asks the system directly, not through `files`.
  // Equal devices mean the rename failed for some other reason.
  if (::lstat(from.c_str(), &sa) != 0 || ::lstat(to.parent_path().c_str(), &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev) return false;
  // Passing false for replace also refuses a target created since the check above.
  if (!files.CopyFile(from, to, false, error)) return false;
  // The copy is complete by now, so a source that cannot be removed does not turn the result into
  // a failure.
  std::string ignored;
  files.RemoveFile(from, ignored);
  return true;
}

}  // namespace zvl
