#pragma once
// Real servers for integration tests, started from scripts/servers on a free loopback port.
// A server object owns its process group: the destructor stops it (SIGTERM, then SIGKILL),
// so a failing test leaves nothing running. Start() returns false, with the server's output
// in Log(), when the port does not listen within the time limit.
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zvl::test {

// A port on 127.0.0.1 that was free a moment ago.
int FreePort();
// True once something listens on 127.0.0.1:port (read from /proc/net/tcp: no connection is
// made, so no server sees a half-open session).
bool IsListening(int port);
// The path of a script in scripts/servers.
std::string ServerScript(const std::string& name);

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts argv in a process group of its own, output to `logFile`, and waits up to
  // `waitMs` for `port` to listen.
  bool Start(const std::vector<std::string>& argv, int port, const std::filesystem::path& logFile,
             int waitMs = 10000);
  void Stop();
  int port() const { return port_; }
  std::string Log() const;

 private:
  int pid_ = -1;
  int port_ = 0;
  std::filesystem::path log_;
};

// One server of scripts/servers with a private work folder. `root` is the folder served
// (HTTP servers) or the folder of scripts (finger).
class TestServer {
 public:
  // script: "http-server", "nginx-server", "finger-server", "proxy-server", "raw-server",
  // "cut-relay".
  // extra: arguments after the port and the server's own folder arguments.
  TestServer() = default;
  bool StartHttp(const std::filesystem::path& root);
  bool StartNginx(const std::filesystem::path& root, const std::string& locations = {},
                  const std::string& cert = {}, const std::string& key = {});
  bool StartFinger(const std::filesystem::path& scripts);
  bool StartProxy();
  bool StartRaw(const std::string& mode, const std::string& text = {});
  // A relay to 127.0.0.1:target that cuts the connection `count` bytes into the answer to
  // the first command that begins with `word`.
  bool StartCutRelay(int target, const std::string& word, int count);
  // OpenSMTPD (smtpd-server): `catchAll` accepts every recipient, else every one is refused.
  // Needs root (a mount namespace of its own); SmtpUnusable says why it cannot run.
  bool StartSmtpd(bool catchAll = true);
  // TLS from the first byte in front of a plain server (tls-front).
  bool StartTlsFront(int target, const std::string& cert, const std::string& key);
  // aiosmtpd requiring STARTTLS (starttls-smtp).
  bool StartStartTlsSmtp(const std::string& cert, const std::string& key);
  // Where smtpd-server and starttls-smtp store what they received.
  std::filesystem::path Maildir() const { return work_.path() / "Maildir"; }
  int port() const { return process_.port(); }
  const TempDir& work() const { return work_; }
  std::string Log() const { return process_.Log(); }

 private:
  bool Run(const std::string& script, const std::vector<std::string>& args);
  TempDir work_;
  ServerProcess process_;
};

// INN, the machine's one news server on 127.0.0.1:119 (scripts/servers/inn-server). Tests
// that use it share the ctest resource lock "inn" and make groups of their own names. It
// needs root; Start() says why it cannot run otherwise.
class InnServer {
 public:
  InnServer() = default;
  ~InnServer();  // takes a certificate it installed away again and stops INN if it started it
  InnServer(const InnServer&) = delete;
  InnServer& operator=(const InnServer&) = delete;
  // False with the reason in `why` when INN cannot be used here.
  bool Start(std::string& why);
  static constexpr int port = 119;
  // A group name no other run uses: prefix + random letters.
  static std::string UniqueGroup(const std::string& prefix);
  bool NewGroup(const std::string& name);
  // Posts articles (headers, a blank line, the body; LF or CR LF) over one connection.
  bool Post(const std::vector<std::string>& articles);
  // Readers may use STARTTLS with this certificate while this object lives.
  bool UseTls(const std::filesystem::path& cert, const std::filesystem::path& key);

 private:
  bool started_ = false;
  bool tls_ = false;
  TempDir work_;
};

// Dovecot's POP3 server on free loopback ports, for the user "alice" with `password`. Messages
// added before or while it runs are served in the order added. With a certificate, port()
// offers STLS and tlsPort() is TLS from the first byte. Needs root (its mail belongs to
// "nobody"); Start() says why it cannot run otherwise.
class DovecotServer {
 public:
  bool Start(std::string& why, const std::string& password = "s3cret", const std::string& cert = {},
             const std::string& key = {});
  int port() const { return process_.port(); }
  int tlsPort() const { return tlsPort_; }
  // Serves another certificate from now on, as a renewal or an impostor on the same address
  // would: the files given to Start are overwritten with these and the server reloads. True
  // once the TLS port shows the new certificate.
  bool ChangeCertificate(const std::string& cert, const std::string& key);
  // Puts a message (bytes as stored; Dovecot serves LF line ends as CR LF) into the mailbox.
  bool AddMessage(const std::string& bytes);
  // The messages still in the mailbox.
  int MessageCount() const;
  std::string Log() const;

 private:
  TempDir work_;
  ServerProcess process_;
  int tlsPort_ = 0;
  int added_ = 0;
  std::string cert_, key_;
};

// Why the SMTP servers of TestServer cannot run here ("" when they can).
std::string SmtpUnusable();
// The messages in maildir/new, oldest name first, once there are at least `count` of them
// (a server delivers after its answer, so the files come a moment later); fewer when
// `waitMs` ran out first.
std::vector<std::string> MaildirMessages(const std::filesystem::path& maildir, std::size_t count,
                                         int waitMs = 10000);

// A self-signed certificate for "localhost" and 127.0.0.1 (cert.pem, key.pem) and one for
// "wrong.example" (wrongcert.pem, wrongkey.pem), made by openssl in `dir`.
bool MakeTestCertificates(const std::filesystem::path& dir);

}  // namespace zvl::test
