/*
 * Runs real servers for tests through the scripts in scripts/servers. TestServer and DovecotServer
 * pick a free port, pass it to a script and let ServerProcess fork it, poll until the port
 * listens, and later stop its whole process group. InnServer instead drives one shared server on a
 * fixed port through script commands and undoes on destruction what it changed. The remaining
 * helpers check what the machine offers, read delivered mail and make certificates.
 */
#include "support/test_servers.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace zvl::test {

namespace {

// Looks for a listening socket in a kernel TCP table. Ports there are four upper-case hex digits
// after the address, so 119 is matched as ":0077" against the last five characters of the local
// field; state 0A is LISTEN.
bool ListedIn(const char* table, int port) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // header
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) return true;
  }
  return false;
}

// Polls every 10 ms until the child has exited and been reaped. On false the child is still
// unreaped, and the caller must wait for it again.
bool WaitPid(int pid, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, which lets the kernel choose a free one; getsockname then reads it
  // back. Closing the socket leaves the port for the server to bind.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

bool IsListening(int port) { return ListedIn("/proc/net/tcp", port); }

std::string ServerScript(const std::string& name) {
  return std::string(ZVL_SOURCE_DIR) + "/scripts/servers/" + name;
}

ServerProcess::~ServerProcess() { Stop(); }

bool ServerProcess::Start(const std::vector<std::string>& argv, int port,
                          const std::filesystem::path& logFile, int waitMs) {
  // Ends a server started earlier by this object, so its pid is not lost when `pid_` is
  // overwritten.
  Stop();
  port_ = port;
  log_ = logFile;
  int pid = fork();
  if (pid == 0) {
    // Parent and child both set the group, since either may run first after the fork. Stop signals
    // the group by number, so it must exist by then.
    setpgid(0, 0);
    int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does no PATH search, so argv[0] must be a path. It returns only on failure, and _exit
    // then ends the child without running the test program's exit handlers.
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return false;
  setpgid(pid, pid);
  pid_ = pid;
  for (int waited = 0; waited < waitMs; waited += 20) {
    if (IsListening(port)) return true;
    // A server that exits early ends the wait at once. It is reaped here, so `pid_` is cleared to
    // keep Stop from signalling a number the system may reuse.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

void ServerProcess::Stop() {
  if (pid_ <= 0) return;
  // A negative pid addresses the whole group, so helpers the script started get the signal too.
  kill(-pid_, SIGTERM);
  if (!WaitPid(pid_, 3000)) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  kill(-pid_, SIGKILL);  // children that outlived their parent
  pid_ = -1;
}

std::string ServerProcess::Log() const {
  std::ifstream in(log_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every script gets the port as its first argument, then `args` in order. The output goes to
// server.log in the work folder.
bool TestServer::Run(const std::string& script, const std::vector<std::string>& args) {
  int port = FreePort();
  std::vector<std::string> argv{ServerScript(script), std::to_string(port)};
  argv.insert(argv.end(), args.begin(), args.end());
  return process_.Start(argv, port, work_ / "server.log");
}

bool TestServer::StartHttp(const std::filesystem::path& root) {
  return Run("http-server", {root.string()});
}

bool TestServer::StartNginx(const std::filesystem::path& root, const std::string& locations,
                            const std::string& cert, const std::string& key) {
  work_.Write("locations.conf", locations);
  std::vector<std::string> args{root.string(), work_.path().string()};
  // Certificate and key are passed together or not at all; an empty `cert` leaves both out.
  if (!cert.empty()) args.insert(args.end(), {cert, key});
  return Run("nginx-server", args);
}

bool TestServer::StartFinger(const std::filesystem::path& scripts) {
  return Run("finger-server", {scripts.string()});
}

bool TestServer::StartProxy() { return Run("proxy-server", {work_.path().string()}); }

bool TestServer::StartCutRelay(int target, const std::string& word, int count) {
  return Run("cut-relay", {std::to_string(target), word, std::to_string(count)});
}

bool TestServer::StartSmtpd(bool catchAll) {
  return Run("smtpd-server", {work_.path().string(), catchAll ? "catchall" : "strict"});
}

bool TestServer::StartTlsFront(int target, const std::string& cert, const std::string& key) {
  return Run("tls-front", {std::to_string(target), cert, key});
}

bool TestServer::StartStartTlsSmtp(const std::string& cert, const std::string& key) {
  return Run("starttls-smtp", {work_.path().string(), cert, key});
}

// Gives the first obstacle found, or an empty string when all three checks pass.
std::string SmtpUnusable() {
  if (::geteuid() != 0)
    return "the SMTP test servers need root (mount namespaces, nobody's Maildir)";
  if (std::system("command -v smtpd >/dev/null 2>&1") != 0)
    return "OpenSMTPD is not installed (scripts/setup installs opensmtpd)";
  if (std::system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") != 0)
    return "aiosmtpd is not installed (scripts/setup installs python3-aiosmtpd)";
  return {};
}

std::vector<std::string> MaildirMessages(const std::filesystem::path& maildir, std::size_t count,
                                         int waitMs) {
  std::vector<std::filesystem::path> names;
  for (int waited = 0;; waited += 20) {
    names.clear();
    std::error_code ec;
    // A folder that does not exist yet sets `ec` and counts as empty, so the wait goes on. The
    // folder is listed at least once, even with `waitMs` 0.
    for (auto it = std::filesystem::directory_iterator(maildir / "new", ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
      names.push_back(it->path());
    if (names.size() >= count || waited >= waitMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Directory order is unspecified; sorting by name makes the result repeatable.
  std::sort(names.begin(), names.end());
  std::vector<std::string> out;
  for (const auto& n : names) {
    std::ifstream in(n, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

bool TestServer::StartRaw(const std::string& mode, const std::string& text) {
  std::vector<std::string> args{mode};
  if (!text.empty()) args.push_back(text);
  return Run("raw-server", args);
}

bool DovecotServer::Start(std::string& why, const std::string& password, const std::string& cert,
                          const std::string& key) {
  if (::geteuid() != 0) {
    why = "Dovecot's mail folder must belong to nobody: the test needs root";
    return false;
  }
  if (std::system("command -v dovecot >/dev/null 2>&1") != 0) {
    why = "dovecot is not installed (scripts/setup installs dovecot-pop3d)";
    return false;
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the script starts.
  std::ofstream(work_ / "password") << password;
  const int port = FreePort();
  // FreePort has released the first port by now and could return it again, hence the loop until
  // the two differ.
  tlsPort_ = FreePort();
  while (tlsPort_ == port) tlsPort_ = FreePort();
  std::vector<std::string> argv{ServerScript("dovecot-server"), std::to_string(port),
                                std::to_string(tlsPort_), work_.path().string()};
  if (!cert.empty()) {
    argv.push_back(cert);
    argv.push_back(key);
  }
  cert_ = cert;
  key_ = key;
  bool ok = process_.Start(argv, port, work_ / "server.log");
  // ServerProcess waited for the plain port only. With a certificate the TLS port gets up to 400 ×
  // 25 ms, 10 seconds, more.
  for (int i = 0; ok && !cert.empty() && !IsListening(tlsPort_) && i < 400; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (!ok || (!cert.empty() && !IsListening(tlsPort_))) {
    why = "dovecot did not start: " + Log();
    return false;
  }
  return true;
}

bool DovecotServer::AddMessage(const std::string& bytes) {
  const auto dir = work_ / "mail" / "alice" / "Maildir";
  std::filesystem::create_directories(dir / "new");
  std::filesystem::create_directories(dir / "tmp");
  char name[64];
  // The counter is in the leading number, so names sort in the order added:
  // 1000000000.M0P1.zorvel, then 1000000001.M1P1.zorvel.
  std::snprintf(name, sizeof name, "%010d.M%dP1.zorvel", 1000000000 + added_, added_);
  ++added_;
  const auto tmp = dir / "tmp" / name;
  {
    std::ofstream out(tmp, std::ios::binary);
    out << bytes;
    if (!out) return false;
  }
  // Ownership is changed while the file is still in tmp, so the message never appears in new under
  // the wrong owner.
  if (::chown(tmp.c_str(), 65534, 65534) != 0) return false;
  std::error_code ec;
  // A rename within one file system is atomic: the server sees the whole message or none of it.
  std::filesystem::rename(tmp, dir / "new" / name, ec);
  return !ec;
}

int DovecotServer::MessageCount() const {
  int n = 0;
  const auto dir = work_.path() / "mail" / "alice" / "Maildir";
  // A Maildir message moves from new to cur once a server has taken note of it, so both are
  // counted. A missing folder adds nothing.
  for (const char* sub : {"new", "cur"}) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir / sub, ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
      ++n;
  }
  return n;
}

std::string DovecotServer::Log() const {
  std::ifstream in(work_.path() / "log" / "dovecot.log");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return process_.Log() + text;
}

bool MakeTestCertificates(const std::filesystem::path& dir) {
  // `name` prefixes both files: "" gives key.pem and cert.pem, "wrong" gives wrongkey.pem and
  // wrongcert.pem. -nodes leaves the key without a passphrase, so a server can load it unattended.
  auto make = [&](const std::string& name, const std::string& cn, const std::string& san) {
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + cn +
                      " -addext subjectAltName=" + san + " -keyout '" +
                      (dir / (name + "key.pem")).string() + "' -out '" +
                      (dir / (name + "cert.pem")).string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  };
  return make("", "localhost", "DNS:localhost,IP:127.0.0.1") &&
         make("wrong", "wrong.example", "DNS:wrong.example");
}

namespace {

// Makes one shell word of any text. A single quote closes the quoting, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int Inn(const std::string& args) {
  std::string cmd = Quote(ServerScript("inn-server")) + " " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    ::pclose(f);
  }
  return out;
}

}  // namespace

bool DovecotServer::ChangeCertificate(const std::string& cert, const std::string& key) {
  // Started without a certificate, the server has no files to replace.
  if (cert_.empty()) return false;
  std::error_code ec;
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(cert, cert_, overwrite, ec);
  if (!ec) std::filesystem::copy_file(key, key_, overwrite, ec);
  const std::string fingerprint = " | openssl x509 -noout -fingerprint -sha256 2>/dev/null";
  // The new file and the served certificate go through the same openssl command, so their output
  // can be compared as text. An empty result means the file could not be read as a certificate.
  const std::string wanted = CommandOutput("cat " + Quote(cert) + fingerprint);
  const std::string conf = (work_.path() / "dovecot.conf").string();
  if (ec || wanted.empty() ||
      std::system(("doveadm -c " + Quote(conf) + " reload >/dev/null 2>&1").c_str()) != 0)
    return false;
  // The reload is done when a new connection gets the new certificate.
  const std::string served = "openssl s_client -connect 127.0.0.1:" + std::to_string(tlsPort_) +
                             " </dev/null 2>/dev/null" + fingerprint;
  for (int i = 0; i < 200; ++i) {
    // Each round opens a new connection; 200 rounds with 50 ms pauses allow at least 10 seconds
    // for the reload.
    if (CommandOutput(served) == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

InnServer::~InnServer() {
  // The certificate is taken away even when INN was already running and stays up, so later users
  // find it as it was.
  if (tls_) Inn("notls");
  if (started_) Inn("stop");
}

bool InnServer::Start(std::string& why) {
  if (geteuid() != 0) {
    why = "INN runs as the news user and needs root to start; not root here";
    return false;
  }
  if (!std::filesystem::exists("/usr/lib/news/bin/rc.news")) {
    why = "INN (inn2) is not installed: run scripts/setup";
    return false;
  }
  // A server that was already running is used as it is. `started_` stays false, so the destructor
  // does not stop it.
  if (IsListening(port)) return true;
  if (Inn("start") != 0) {
    why = "inn-server start failed";
    return false;
  }
  // Set before the wait, so the destructor stops INN even if the port never listens.
  started_ = true;
  for (int i = 0; i < 200 && !IsListening(port); ++i) usleep(50 * 1000);
  if (!IsListening(port)) why = "INN did not listen on 127.0.0.1:119 within 10 seconds";
  return IsListening(port);
}

std::string InnServer::UniqueGroup(const std::string& prefix) {
  std::string name = prefix;
  std::random_device rd;
  for (int i = 0; i < 10; ++i) name += static_cast<char>('a' + rd() % 26);
  return name;
}

bool InnServer::NewGroup(const std::string& name) { return Inn("newgroup " + Quote(name)) == 0; }

bool InnServer::Post(const std::vector<std::string>& articles) {
  std::string cmd = Quote(ServerScript("nntp-post")) + " " + std::to_string(port);
  int n = 0;
  for (const auto& a : articles)
    cmd += " " + Quote(work_.Write("article" + std::to_string(++n), a).string());
  cmd += " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool InnServer::UseTls(const std::filesystem::path& cert, const std::filesystem::path& key) {
  // Set before the script runs, so the destructor also cleans up after an installation that failed
  // halfway.
  tls_ = true;
  return Inn("tls " + Quote(cert.string()) + " " + Quote(key.string())) == 0;
}

}  // namespace zvl::test
