#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/random.h"

namespace zvl {

namespace {

const char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool MatchFrom(const std::string& p, std::size_t pi, const std::string& n, std::size_t ni) {
  while (pi < p.size()) {
    char c = p[pi];
    if (c == '*') {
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
  return MatchFrom(pattern, 0, name, 0);
}

std::vector<fs::path> ListMatching(const fs::path& folder, const std::string& pattern) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (WildcardMatch(pattern, it->path().filename().string())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool ReadFileBytes(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

bool WriteFileAtomic(const fs::path& path, const std::string& bytes, std::string* error,
                     unsigned mode, const std::string& tempName) {
  fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::path tmp;
  int fd = -1;
  if (tempName.empty() || folder / tempName == path) {
    fd = OpenExclusiveTemp(folder, mode, tmp);
  } else {
    tmp = folder / tempName;
    ::unlink(tmp.c_str());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) tmp.clear();
  }
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!tmp.empty()) ::unlink(tmp.c_str());
    return false;
  };
  if (fd < 0) return fail("cannot create a temporary copy");
  if (!WriteAll(fd, bytes)) return fail("cannot write the new copy");
  if (::fchmod(fd, mode) != 0) return fail("cannot set the file mode");
  if (::fsync(fd) != 0) return fail("cannot flush the new copy");
  if (::close(fd) != 0) {
    fd = -1;
    return fail("cannot close the new copy");
  }
  fd = -1;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace the old file");
  return true;
}

fs::path CreateTempFile(const fs::path& folder) {
  fs::path made;
  int fd = OpenExclusiveTemp(folder, 0600, made);
  if (fd < 0) return {};
  ::close(fd);
  return made;
}

}  // namespace zvl
