#include "pgp_direct.h"

#include <dirent.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/util_text.h"
#include "pgp/spgp_context.h"
#include "pgp/spgp_packets.h"
#include "pgp/spgp_process.h"
#include "pgp/spgp_sha1.h"
#include "platform/files.h"

namespace zvl::pgptool {

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  while (true) {
    auto colon = line.find(':', start);
    f.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  f.resize(std::max<std::size_t>(f.size(), 20));
  return f;
}

// gpg writes ":" and control characters of a user id as "\xHH".
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int Validity(const std::string& field) {
  switch (field.empty() ? ' ' : field[0]) {
    case 'q': return GPGME_VALIDITY_UNDEFINED;
    case 'n': return GPGME_VALIDITY_NEVER;
    case 'm': return GPGME_VALIDITY_MARGINAL;
    case 'f': return GPGME_VALIDITY_FULL;
    case 'u': return GPGME_VALIDITY_ULTIMATE;
    default: return GPGME_VALIDITY_UNKNOWN;
  }
}

// The last record a "fpr" or "grp" line belongs to.
enum class Last { None, Primary, Sub, Other };

void Finish(gpg::Key& key) {
  if (key.userId.empty() && !key.userIds.empty()) key.userId = key.userIds.front();
  key.keyId = "0x" + (key.fpr.size() >= 8 ? key.fpr.substr(key.fpr.size() - 8) : key.fpr);
}

std::string HomeDir() {
  const char* env = std::getenv("GNUPGHOME");
  if (env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.gnupg";
}

// gpg as found in the PATH, as a user's shell would start it (an empty entry, the current
// folder, is passed over).
std::string GpgProgram() {
  const char* path = std::getenv("PATH");
  for (const std::string& dir : SplitOn(path ? path : "/usr/bin:/bin", ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/gpg";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "/usr/bin/gpg";
}

// The options every run shares: no terminal, no key server, status lines on descriptor 4.
std::vector<std::string> GpgArgs() {
  return {GpgProgram(),
          "--batch",
          "--no-tty",
          "--yes",
          "--status-fd",
          "4",
          "--no-auto-key-retrieve",
          "--disable-dirmngr",
          "--no-symkey-cache"};
}

// gpg in the C locale: what we read of it (status lines, colon listings in UTF-8) does not
// depend on the locale, and loading the user's locale and message catalogue costs about a
// twentieth of a short run. Passphrases and file names pass as the bytes they are. Not for a
// run where GnuPG's own pinentry may ask the user: that one speaks the user's language.
constexpr char kPlainLocale[] = "LC_ALL=C";

struct StatusLine {
  std::string keyword;
  std::vector<std::string> args;
};

std::vector<StatusLine> StatusLines(const std::string& status) {
  std::vector<StatusLine> out;
  for (const std::string& line : SplitOn(status, '\n')) {
    if (line.rfind("[GNUPG:] ", 0) != 0) continue;
    std::vector<std::string> words = SplitWords(line.substr(9));
    if (words.empty()) continue;
    StatusLine s;
    s.keyword = words[0];
    s.args.assign(words.begin() + 1, words.end());
    out.push_back(s);
  }
  return out;
}

gpgme_error_t CodeOf(const std::string& text) {
  auto value = static_cast<gpgme_error_t>(std::strtoul(text.c_str(), nullptr, 10));
  return gpgme_err_code(value) ? value : 0;
}

// The name GnuPG gives a home's socket folder below /run/user/UID/gnupg: "d." + the z-base-32
// form of the first 15 bytes of the SHA-1 of the home's path.
std::string HashedSocketFolder(const std::string& home) {
  const auto digest = gpg::Sha1(home);
  static const char kAlphabet[] = "ybndrfg8ejkmcpqxot1uwisza345h769";
  std::string out = "d.";
  unsigned bits = 0, value = 0;
  for (int i = 0; i < 15; ++i) {
    value = (value << 8) | digest[i];
    bits += 8;
    while (bits >= 5) {
      out += kAlphabet[(value >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  return out;
}

// The places the home's agent may listen at, most likely first.
std::vector<std::string> AgentSockets() {
  std::string home = HomeDir();
  char resolved[PATH_MAX];
  if (realpath(home.c_str(), resolved)) home = resolved;
  std::vector<std::string> out;
  const std::string run = "/run/user/" + std::to_string(getuid()) + "/gnupg/";
  const char* user = std::getenv("HOME");
  const bool standard = user && home == std::string(user) + "/.gnupg";
  struct stat st {};
  if (stat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    out.push_back(run + (standard ? "" : HashedSocketFolder(home) + "/") + "S.gpg-agent");
  out.push_back(home + "/S.gpg-agent");
  return out;
}

bool AgentSay(int fd, const std::string& line) {
  std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // An agent that went away must not end this program by SIGPIPE.
    ssize_t w = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// A connection to the home's agent, held from before a decryption until after it: the agent
// greets every new connection from a thread it starts for it, which costs ten times the
// command itself. RELOADAGENT empties the agent's whole passphrase cache, which holds only this
// home's keys: CLEAR_PASSPHRASE would do it key by key, each time starting a pinentry to clear
// a password manager as well (loopback runs never reach one).
class AgentLink {
 public:
  AgentLink() = default;
  AgentLink(const AgentLink&) = delete;
  AgentLink& operator=(const AgentLink&) = delete;
  ~AgentLink() { Close(); }

  // Connects to the first place an agent answers at and has it forget every passphrase; false
  // when no agent answered.
  bool OpenAndFlush() {
    for (const auto& path : AgentSockets()) {
      sockaddr_un addr{};
      if (path.size() >= sizeof addr.sun_path) continue;
      fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd_ < 0) return false;
      addr.sun_family = AF_UNIX;
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      timeval limit{10, 0};
      setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      // The command goes with the connection: the agent reads it once it has greeted.
      if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          AgentSay(fd_, "RELOADAGENT") && Answer() && Answer())
        return true;
      Drop();
    }
    return false;
  }
  // Has the agent forget every passphrase again; false when the connection no longer serves.
  bool Flush() { return fd_ >= 0 && AgentSay(fd_, "RELOADAGENT") && Answer(); }
  void Close() {
    if (fd_ >= 0) AgentSay(fd_, "BYE");
    Drop();
  }

 private:
  void Drop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    pending_.clear();
  }
  // One answer of the agent: true for "OK", false for "ERR" or a closed connection. Status and
  // comment lines before it are passed over.
  bool Answer() {
    for (;;) {
      std::size_t end;
      while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line.rfind("OK", 0) == 0) return true;
        if (line.rfind("ERR", 0) == 0) return false;
      }
      char buf[1024];
      ssize_t got = read(fd_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      pending_.append(buf, static_cast<std::size_t>(got));
    }
  }

  int fd_ = -1;
  std::string pending_;  // read from the agent, not yet taken
};

// The agent of the home forgets the passphrases of these keys (and of every other). Where it
// cannot be reached over its socket (none runs, or it listens elsewhere), GnuPG's own client
// is asked, which also finds no agent to talk to when none runs.
void Forget(const std::vector<std::string>& grips) {
  if (grips.empty()) return;
  AgentLink agent;
  if (!agent.OpenAndFlush()) gpg::ForgetPassphrases(grips);
}

// The signatures a decryption met, from its status lines (one of GOODSIG, EXPSIG, EXPKEYSIG,
// REVKEYSIG, BADSIG or ERRSIG per signature, then VALIDSIG and TRUST_ for a checked one); the
// names and states of the signing keys from the ring.
std::vector<gpg::SignatureOutcome> Signatures(const std::vector<StatusLine>& lines) {
  static const std::pair<const char*, gpgme_err_code_t> kinds[] = {
      {"GOODSIG", GPG_ERR_NO_ERROR},      {"EXPSIG", GPG_ERR_SIG_EXPIRED},
      {"EXPKEYSIG", GPG_ERR_KEY_EXPIRED}, {"REVKEYSIG", GPG_ERR_CERT_REVOKED},
      {"BADSIG", GPG_ERR_BAD_SIGNATURE},  {"ERRSIG", GPG_ERR_GENERAL}};
  std::vector<gpg::SignatureOutcome> sigs;
  std::vector<std::string> primaries;  // per signature: the signing key's primary fingerprint
  for (const auto& s : lines) {
    for (const auto& [word, code] : kinds) {
      if (s.keyword != word) continue;
      sigs.emplace_back();
      primaries.emplace_back();
      auto& o = sigs.back();
      gpgme_err_code_t c = code;
      // ERRSIG: key id, algorithms, class, time, reason (9: no public key).
      if (c == GPG_ERR_GENERAL && s.args.size() > 5 && s.args[5] == "9") c = GPG_ERR_NO_PUBKEY;
      if (s.keyword == "ERRSIG" && s.args.size() > 4)
        o.timestamp = std::strtol(s.args[4].c_str(), nullptr, 10);
      o.status = c == GPG_ERR_NO_ERROR ? 0 : gpg_error(c);
      if (!s.args.empty() && s.args[0].size() >= 8)
        o.keyId = "0x" + Upper(s.args[0].substr(s.args[0].size() - 8));
      o.expired = c == GPG_ERR_KEY_EXPIRED;
      o.revoked = c == GPG_ERR_CERT_REVOKED;
    }
    if (sigs.empty()) continue;
    if (s.keyword == "VALIDSIG" && !s.args.empty()) {
      if (s.args.size() > 2) sigs.back().timestamp = std::strtol(s.args[2].c_str(), nullptr, 10);
      primaries.back() = Upper(s.args.size() > 9 ? s.args[9] : s.args[0]);
    }
    if (s.keyword.rfind("TRUST_", 0) == 0) {
      const std::string t = s.keyword.substr(6);
      sigs.back().validity = t == "ULTIMATE"   ? GPGME_VALIDITY_ULTIMATE
                             : t == "FULLY"    ? GPGME_VALIDITY_FULL
                             : t == "MARGINAL" ? GPGME_VALIDITY_MARGINAL
                             : t == "NEVER"    ? GPGME_VALIDITY_NEVER
                                               : GPGME_VALIDITY_UNKNOWN;
    }
  }
  if (std::all_of(primaries.begin(), primaries.end(), [](const auto& p) { return p.empty(); }))
    return sigs;
  std::vector<gpg::Key> ring;
  if (ListRingDirect(ring)) return sigs;
  for (std::size_t i = 0; i < sigs.size(); ++i) {
    for (const auto& k : ring) {
      if (primaries[i].empty() || k.fpr != primaries[i]) continue;
      sigs[i].keyId = k.keyId;
      sigs[i].userId = k.userId;
      sigs[i].disabled = k.disabled;
      sigs[i].revoked = sigs[i].revoked || k.revoked;
      sigs[i].expired = sigs[i].expired || k.expired;
    }
  }
  return sigs;
}

}  // namespace

std::vector<gpg::Key> KeysFromColonListing(const std::string& listing) {
  std::vector<gpg::Key> keys;
  Last last = Last::None;
  bool subSecret = false;
  for (std::string line : SplitOn(listing, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto f = Fields(line);
    const std::string& type = f[0];
    if (type == "pub") {
      if (!keys.empty()) Finish(keys.back());
      keys.emplace_back();
      gpg::Key& k = keys.back();
      const char v = f[1].empty() ? ' ' : f[1][0];
      k.revoked = v == 'r';
      k.expired = v == 'e';
      k.invalid = v == 'i';
      k.disabled = v == 'd' || f[11].find('D') != std::string::npos;
      k.canEncrypt = f[11].find('E') != std::string::npos;
      k.canSign = f[11].find('S') != std::string::npos;
      k.bits = static_cast<unsigned>(std::strtoul(f[2].c_str(), nullptr, 10));
      k.algo = static_cast<int>(std::strtol(f[3].c_str(), nullptr, 10));
      k.created = std::strtol(f[5].c_str(), nullptr, 10);
      k.ownerTrust = Validity(f[8]);
      k.secret = !f[14].empty();
      subSecret = k.secret;
      last = Last::Primary;
    } else if (keys.empty()) {
      continue;
    } else if (type == "sub") {
      subSecret = !f[14].empty();
      keys.back().secret = keys.back().secret || subSecret;
      last = Last::Sub;
    } else if (type == "fpr" && (last == Last::Primary || last == Last::Sub)) {
      gpg::Key& k = keys.back();
      std::string fpr = Upper(f[9]);
      if (last == Last::Primary) k.fpr = fpr;
      k.subkeyFprs.push_back(fpr);
      if (subSecret) k.secretFprs.push_back(fpr);
      last = Last::Other;
    } else if (type == "uid") {
      gpg::Key& k = keys.back();
      std::string uid = gpg::CleanText(Unescape(f[9]));
      k.userIds.push_back(uid);
      const char v = f[1].empty() ? ' ' : f[1][0];
      if (k.userIds.size() == 1) k.validity = Validity(f[1]);
      last = Last::Other;
      if (v == 'r' || v == 'i') continue;  // no longer speaks for its address
      if (k.userId.empty()) k.userId = uid;
      for (auto& a : gpg::AddressTokens(uid))
        if (std::find(k.addresses.begin(), k.addresses.end(), a) == k.addresses.end())
          k.addresses.push_back(a);
    } else {
      last = Last::Other;
    }
  }
  if (!keys.empty()) Finish(keys.back());
  return keys;
}

namespace {

// What the listing depends on: the key ring files, the trust database (a disabled key) and the
// options files, each by inode, size and time of change to the nanosecond. Empty when no key
// ring file is there (nothing worth keeping).
std::string RingStamp(const std::string& home) {
  std::string stamp;
  bool ring = false;
  for (const char* name : {"pubring.kbx", "pubring.gpg", "public-keys.d/pubring.db", "trustdb.gpg",
                           "gpg.conf", "common.conf"}) {
    struct stat st {};
    std::string path = home + "/" + name;
    if (stat(path.c_str(), &st) != 0) {
      stamp += " -";
      continue;
    }
    if (std::string(name).find("pubring") != std::string::npos) ring = true;
    stamp += " " + std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "/" +
             std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
  }
  return ring ? home + stamp : std::string();
}

// The first moment a key or user id of the listing expires (the listing's "expired" marks
// change then); 0 when none does.
long long FirstExpiry(const std::string& listing) {
  long long first = 0;
  for (const std::string& line : SplitOn(listing, '\n')) {
    auto f = Fields(line);
    if (f[0] != "pub" && f[0] != "sub" && f[0] != "uid") continue;
    long long when = std::strtoll(f[6].c_str(), nullptr, 10);
    if (when > 0 && (first == 0 || when < first)) first = when;
  }
  return first;
}

// The kept listing lies in the GnuPG home itself: it goes with the home, and GnuPG leaves
// files it does not know alone.
std::string CacheFile(const std::string& home) { return home + "/zorvel-keys.lst"; }

constexpr char kCacheHead[] = "zorvel key listing 1";

}  // namespace

gpgme_error_t ListRingDirect(std::vector<gpg::Key>& ring) {
  ring.clear();
  std::string home = HomeDir();
  char resolved[PATH_MAX];
  if (realpath(home.c_str(), resolved)) home = resolved;
  // The stamp is taken before listing: a change made meanwhile makes the kept copy stale.
  const std::string stamp = RingStamp(home);
  const std::string cache = stamp.empty() ? std::string() : CacheFile(home);
  std::string kept;
  if (!cache.empty() && ReadFileBytes(cache, kept)) {
    // Three lines (head, stamp, first expiry), then the records.
    std::size_t headEnd = kept.find('\n');
    std::size_t stampEnd = headEnd == std::string::npos ? headEnd : kept.find('\n', headEnd + 1);
    std::size_t expiryEnd =
        stampEnd == std::string::npos ? stampEnd : kept.find('\n', stampEnd + 1);
    if (expiryEnd != std::string::npos && kept.compare(0, headEnd, kCacheHead) == 0 &&
        kept.compare(headEnd + 1, stampEnd - headEnd - 1, stamp) == 0) {
      long long until = std::strtoll(kept.c_str() + stampEnd + 1, nullptr, 10);
      if (until == 0 || static_cast<long long>(std::time(nullptr)) < until) {
        ring = KeysFromColonListing(kept.substr(expiryEnd + 1));
        return 0;
      }
    }
  }
  gpg::ChildRun run;
  run.argv = {GpgProgram(),    "--batch",           "--no-tty",
              "--with-colons", "--fixed-list-mode", "--list-keys"};
  run.env = {kPlainLocale};
  gpg::ChildResult res = gpg::RunChild(run);
  if (!res.started) return gpg_error(GPG_ERR_INV_ENGINE);
  // Standard error is mixed in; only the records matter. An empty ring lists nothing.
  ring = KeysFromColonListing(res.output);
  if (res.exitStatus != 0) return ring.empty() ? gpg_error(GPG_ERR_GENERAL) : 0;
  if (!cache.empty()) {
    std::string records;
    for (const std::string& line : SplitOn(res.output, '\n'))
      if (line.size() > 4 && line[3] == ':') records += line + "\n";
    WriteFileAtomic(cache,
                    std::string(kCacheHead) + "\n" + stamp + "\n" +
                        std::to_string(FirstExpiry(records)) + "\n" + records,
                    nullptr, 0600);
  }
  return 0;
}

std::vector<std::string> PrivateKeyGrips(bool* passphraseNeeded) {
  std::vector<std::string> grips;
  if (passphraseNeeded) *passphraseNeeded = false;
  std::string dir = HomeDir() + "/private-keys-v1.d";
  DIR* d = opendir(dir.c_str());
  if (!d) return grips;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() != 44 || name.compare(40, 4, ".key") != 0) continue;
    std::string grip = name.substr(0, 40);
    if (!std::all_of(grip.begin(), grip.end(), [](unsigned char c) { return std::isxdigit(c); }))
      continue;
    grips.push_back(Upper(grip));
    if (passphraseNeeded && !*passphraseNeeded) {
      std::string file;
      *passphraseNeeded =
          !ReadFileBytes(dir + "/" + name, file) || !gpg::OpensWithoutPassphrase(file);
      std::fill(file.begin(), file.end(), '\0');
    }
  }
  closedir(d);
  std::sort(grips.begin(), grips.end());
  return grips;
}

gpgme_error_t EncryptDirect(const gpg::EncodeJob& job, std::string* detail) {
  std::vector<gpg::Key> ring;
  gpgme_error_t err = ListRingDirect(ring);
  if (err) return err;
  if (job.recipients.empty()) return gpg_error(GPG_ERR_NO_PUBKEY);
  std::vector<const gpg::Key*> recipients;
  for (const auto& text : job.recipients) {
    std::vector<const gpg::Key*> found;
    err = gpg::FindKeys(ring, text, gpg::Use::Encrypt, true, found);
    if (err) {
      if (detail) *detail = text;
      return err;
    }
    if (std::find(recipients.begin(), recipients.end(), found[0]) == recipients.end())
      recipients.push_back(found[0]);
  }
  gpg::ChildRun run;
  run.argv = GpgArgs();
  run.env = {kPlainLocale};
  run.argv.insert(run.argv.end(), {"--no-encrypt-to", "--trust-model", "always"});
  // Text mode does not touch encryption alone: the bytes are encrypted as they are.
  if (job.armor) run.argv.push_back("--armor");
  for (const gpg::Key* k : recipients) run.argv.insert(run.argv.end(), {"--recipient", k->fpr});
  gpg::NewOutput out(job.output);
  if (out.fd() < 0) return gpg_error(GPG_ERR_EIO);
  // gpg writes over the new file of our own (--yes), never over the target itself.
  run.argv.insert(run.argv.end(), {"--output", out.path(), "--encrypt", "--", job.input});
  run.statusFd = 4;
  gpg::ChildResult res = gpg::RunChild(run);
  if (!res.started) return gpg_error(GPG_ERR_INV_ENGINE);
  bool ended = false;
  for (const auto& s : StatusLines(res.status)) {
    if (s.keyword == "END_ENCRYPTION") ended = true;
    if (s.keyword == "INV_RECP" && !err) err = gpg_error(GPG_ERR_UNUSABLE_PUBKEY);
    if ((s.keyword == "FAILURE" || s.keyword == "ERROR") && !err && s.args.size() > 1)
      err = CodeOf(s.args[1]);
  }
  if (!err && (res.exitStatus != 0 || !ended)) err = gpg_error(GPG_ERR_GENERAL);
  if (!out.Commit(!err) && !err) err = gpg_error(GPG_ERR_EIO);
  return err;
}

gpgme_error_t DecryptDirect(const gpg::DecodeJob& job,
                            std::vector<gpg::SignatureOutcome>& signatures) {
  signatures.clear();
  // The agent must not answer for the passphrase the caller brings, nor keep it after. Where
  // every private key of the home opens without a passphrase, it has none to answer with or to
  // keep: no key asks for one.
  std::vector<std::string> grips;
  bool guard = false;
  if (job.passphrase) grips = PrivateKeyGrips(&guard);
  AgentLink agent;
  if (guard && !agent.OpenAndFlush()) gpg::ForgetPassphrases(grips);
  auto forgetAfter = [&] {
    if (!job.passphrase) return;
    // A key given a passphrase during the run counts as well.
    if (!guard) grips = PrivateKeyGrips(&guard);
    if (!guard || agent.Flush()) return;
    agent.Close();
    Forget(grips);
  };
  gpgme_error_t err = 0;
  std::vector<StatusLine> lines;
  {
    gpg::ChildRun run;
    run.argv = GpgArgs();
    if (job.passphrase) {
      run.argv.insert(run.argv.end(), {"--pinentry-mode", "loopback", "--passphrase-fd", "3"});
      run.env = {kPlainLocale};
      run.inputs.push_back({3, *job.passphrase + "\n"});
    }
    gpg::NewOutput out(job.output);
    if (out.fd() < 0) {
      forgetAfter();
      return gpg_error(GPG_ERR_EIO);
    }
    run.argv.insert(run.argv.end(), {"--output", out.path(), "--decrypt", "--", job.input});
    run.statusFd = 4;
    gpg::ChildResult res = gpg::RunChild(run);
    if (!run.inputs.empty())
      std::fill(run.inputs[0].second.begin(), run.inputs[0].second.end(), '@');
    lines = StatusLines(res.status);
    bool okay = false, failed = false, noSecret = false, badPass = false, noData = false;
    gpgme_error_t failure = 0;
    for (const auto& s : lines) {
      if (s.keyword == "DECRYPTION_OKAY") okay = true;
      if (s.keyword == "DECRYPTION_FAILED") failed = true;
      if (s.keyword == "NO_SECKEY") noSecret = true;
      if (s.keyword == "BAD_PASSPHRASE" || s.keyword == "MISSING_PASSPHRASE") badPass = true;
      if (s.keyword == "NODATA") noData = true;
      if ((s.keyword == "FAILURE" || s.keyword == "ERROR") && s.args.size() > 1) {
        gpgme_error_t code = CodeOf(s.args[1]);
        auto c = gpgme_err_code(code);
        // The agent's answer to the private key's unlocking: a wrong or missing passphrase.
        if (c == GPG_ERR_BAD_PASSPHRASE || c == GPG_ERR_NO_PASSPHRASE)
          badPass = true;
        else if (!failure)
          failure = code;
      }
    }
    if (!res.started)
      err = gpg_error(GPG_ERR_INV_ENGINE);
    else if (badPass)
      err = gpg_error(GPG_ERR_BAD_PASSPHRASE);
    else if (okay && !failed && res.exitStatus != -1)
      err = 0;
    else if (failure)
      err = failure;
    else if (noSecret)
      err = gpg_error(GPG_ERR_NO_SECKEY);
    else if (failed)
      err = gpg_error(GPG_ERR_DECRYPT_FAILED);
    else
      err = gpg_error(noData ? GPG_ERR_NO_DATA : GPG_ERR_GENERAL);
    if (!out.Commit(!err) && !err) err = gpg_error(GPG_ERR_EIO);
  }
  forgetAfter();
  agent.Close();
  if (!err) signatures = Signatures(lines);
  return err;
}

}  // namespace zvl::pgptool
