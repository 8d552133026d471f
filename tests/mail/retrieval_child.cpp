// One mail retrieval in a process of its own, for the crash tests (test_retrieval_crash.cpp).
// A POP3 server inside the process serves the files of ROOT/server (one message each, in the
// order of their names) and deletes the ones marked for deletion when QUIT comes; the store is
// ROOT/client. Every file step under ROOT/client (an open for writing, a write, a flush, a
// rename, a removal, a cut) is counted and written to ROOT/trace, as are the server's DELE and
// QUIT; with STOP above 0 the process ends right before the STOP-th step, as a kill would end
// it. The file calls are caught at link time (--wrap), so the program's code is the real one.
//
// Usage: retrieval_child ROOT folder|mailbox STOP [spam] [slow] [uidl]
//   spam: messages whose subject holds "spam" go to Trash/Spam; slow: each file step takes a
//   millisecond, so the steps fill most of the run and a kill from outside at a random
//   moment falls among them; uidl: the server answers UIDL (the file's name is the id),
//   else it refuses it; cross=DIR: the mail root (with its spam and parts folders) is DIR/mail,
//   on another file system than ROOT, its steps traced as "x/...".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/cnf_cells.h"
#include "core/main_window.h"
#include "core/state.h"
#include "core/user_prof_cells.h"
#include "mail/retrieve_mail.h"
#include "platform/manual_clock.h"
#include "support/fake_event_pump.h"

namespace fs = std::filesystem;

namespace {

std::string gClient;  // ROOT/client + "/"
std::string gCross;   // the other file system's folder + "/", or empty
int gTrace = -1;
long gStop = 0, gSteps = 0;
bool gSlow = false;
bool gUidl = false;

}  // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* buf, size_t n);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int a, const char* from, int b, const char* to, unsigned flags);
int __real_unlink(const char* path);
int __real_ftruncate(int fd, off_t length);
}

namespace {

void Trace(const std::string& line) {
  const std::string text = line + "\n";
  if (gTrace >= 0) __real_write(gTrace, text.data(), text.size());
}

void Step(const char* op, const std::string& path) {
  const bool client = !gClient.empty() && path.rfind(gClient, 0) == 0;
  const bool cross = !gCross.empty() && path.rfind(gCross, 0) == 0;
  if (!client && !cross) return;
  if (++gSteps == gStop) _exit(3);
  Trace(std::string(op) + " " +
        (client ? path.substr(gClient.size()) : "x/" + path.substr(gCross.size())));
  if (gSlow) ::usleep(1000);
}

void StepFd(const char* op, int fd) {
  char link[4096];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  if (n > 0) Step(op, std::string(link, static_cast<std::size_t>(n)));
}

mode_t ModeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, unsigned)) : 0;
}

int OpenStep(int (*real)(const char*, int, ...), const char* path, int flags, mode_t mode) {
  if (flags & (O_WRONLY | O_RDWR | O_CREAT)) Step("open", path);
  return real(path, flags, mode);
}

}  // namespace

extern "C" {
#define ZVL_WRAP_OPEN(name)                             \
  int __wrap_##name(const char* path, int flags, ...) { \
    va_list ap;                                         \
    va_start(ap, flags);                                \
    const mode_t mode = ModeArg(flags, ap);             \
    va_end(ap);                                         \
    return OpenStep(__real_##name, path, flags, mode);  \
  }
ZVL_WRAP_OPEN(open)
ZVL_WRAP_OPEN(open64)
#undef ZVL_WRAP_OPEN
ssize_t __wrap_write(int fd, const void* buf, size_t n) {
  StepFd("write", fd);
  return __real_write(fd, buf, n);
}
int __wrap_fsync(int fd) {
  StepFd("fsync", fd);
  return __real_fsync(fd);
}
int __wrap_rename(const char* from, const char* to) {
  Step("rename", to);
  return __real_rename(from, to);
}
int __wrap_renameat2(int a, const char* from, int b, const char* to, unsigned flags) {
  Step("rename", to);
  return __real_renameat2(a, from, b, to, flags);
}
int __wrap_unlink(const char* path) {
  Step("unlink", path);
  return __real_unlink(path);
}
int __wrap_ftruncate(int fd, off_t length) {
  StepFd("truncate", fd);
  return __real_ftruncate(fd, length);
}
}

namespace {

// The POP3 server: answers each command at once, from the files of its folder.
class FolderServer : public zvl::PopSocket {
 public:
  explicit FolderServer(const fs::path& folder) {
    std::set<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.insert(e.path());
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      messages_.push_back({f, std::string(std::istreambuf_iterator<char>(in), {})});
    }
  }
  void SetEvents(zvl::PopSocketEvents* e) override { events_ = e; }
  void Open(const std::string&, int, bool) override {
    events_->OnSocketConnected();
    events_->OnSocketData("+OK ready\r\n");
  }
  void StartTls() override {}
  bool Encrypted() const override { return false; }
  void Close() override {}
  void Write(const std::string& bytes) override { events_->OnSocketData(Answer(bytes)); }

 private:
  struct Message {
    fs::path file;
    std::string text;
  };
  static std::string Stuffed(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      end = end == std::string::npos ? text.size() : end + 2;
      if (text[pos] == '.') out += '.';
      out += text.substr(pos, end - pos);
      pos = end;
    }
    return out + ".\r\n";
  }
  std::string Answer(const std::string& line) {
    const std::string verb = line.substr(0, 4);
    const int m = std::atoi(line.c_str() + std::min<std::size_t>(5, line.size()));
    const bool valid = m >= 1 && m <= static_cast<int>(messages_.size());
    const std::string size = valid ? std::to_string(messages_[m - 1].text.size()) : "0";
    if (verb == "STAT") return "+OK " + std::to_string(messages_.size()) + " 0\r\n";
    if (verb == "LIST" && valid) return "+OK " + std::to_string(m) + " " + size + "\r\n";
    if (verb == "RETR" && valid)
      return "+OK " + size + " octets\r\n" + Stuffed(messages_[m - 1].text);
    if (verb == "TOP " && valid) return "+OK\r\n" + Stuffed(messages_[m - 1].text);
    if (verb == "UIDL")
      return gUidl && valid ? "+OK " + std::to_string(m) + " id-" +
                                  messages_[m - 1].file.filename().string() + "\r\n"
                            : "-ERR\r\n";
    if (verb == "DELE" && valid) {
      deleted_.insert(m);
      Trace("server DELE " + messages_[m - 1].file.filename().string());
    }
    if (verb == "QUIT") {
      for (int d : deleted_) fs::remove(messages_[d - 1].file);
      Trace("server QUIT");
    }
    if (verb == "CAPA") return "-ERR\r\n";
    return "+OK\r\n";
  }
  zvl::PopSocketEvents* events_ = nullptr;
  std::vector<Message> messages_;
  std::set<int> deleted_;
};

void Setup(const fs::path& root, const fs::path& mailRoot, bool folderMode, bool spam) {
  using namespace zvl;
  auto& st = St();
  st.DataDir = root / "client" / "data";
  st.AppDir = root / "client";
  for (int n : {56, 287, 289, 290, 295, 297, 300, 306, 448, 450, 451, 452, 453, 454, 455, 456})
    st.LangText[static_cast<std::size_t>(n)] = "L" + std::to_string(n);
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = mailRoot.string();
  if (spam) st.Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = "subject: *spam*";
  LoadMainWindowModel();
  auto& p = st.UserProf[0];
  p[RetrievalCol::Enabled] = "1";
  p[RetrievalCol::Name] = "m";
  p[RetrievalCol::Server] = "pop.test";
  p[RetrievalCol::DeleteOnServer] = "1";
  p[RetrievalCol::FolderMode] = folderMode ? "True" : "False";
  p[RetrievalCol::Target] = (root / "client" / (folderMode ? "in" : "box.mbx")).string();
  st.mainwin.MailForced = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const fs::path root = fs::absolute(argv[1]);
  const bool folderMode = std::string(argv[2]) == "folder";
  gStop = std::atol(argv[3]);
  bool spam = false;
  fs::path mailRoot = root / "client" / "mail";
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("cross=", 0) == 0) {
      gCross = fs::absolute(arg.substr(6)).string() + "/";
      mailRoot = gCross + "mail";
    }
    spam = spam || std::string(argv[i]) == "spam";
    gSlow = gSlow || std::string(argv[i]) == "slow";
    gUidl = gUidl || std::string(argv[i]) == "uidl";
  }
  gTrace = __real_open((root / "trace").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  fs::create_directories(root / "client" / "in");
  gClient = (root / "client").string() + "/";

  zvl::ResetState();
  zvl::ManualClock clock;
  zvl::St().clock = &clock;
  zvl::St().timers = &clock;
  zvl::test::FakeEventPump pump([&] { clock.AdvanceMs(10); });
  Setup(root, mailRoot, folderMode, spam);
  FolderServer server(root / "server");
  zvl::PopClient client(server, &clock);
  zvl::MailRetrieval retrieval(client);
  retrieval.RetrieveMail();
  Trace("done");
  zvl::ResetState();  // its timers go while the clock that runs them is still there
  return 0;
}
