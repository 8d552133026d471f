// The key commands of our pgp: listing, extraction, adding keys, making a key pair.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/util_text.h"
#include "pgp/spgp_context.h"
#include "pgp/spgp_engine.h"
#include "pgp/spgp_packets.h"
#include "pgp/spgp_process.h"
#include "pgp_commands.h"
#include "platform/files.h"

namespace zvl::pgptool {

namespace fs = std::filesystem;

namespace {

// The date is taken in UTC, so a listing reads the same in any time zone. PrintKey counts on the
// ten characters of a form such as "2024/03/09"; a time of 0 shows as 1970/01/01.
std::string DateText(long t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y/%m/%d", &tm);
  return buf;
}

// A key ring file argument: an existing file, or a name with a key ring's extension.
bool LooksLikeKeyRing(const std::string& arg) {
  // An existing file counts whatever its name, so a user name that is also a file in the current
  // folder is read as a ring. The extension test below catches names of files that do not exist:
  // ListKeys then tries to open them instead of searching for that text.
  if (fs::is_regular_file(arg)) return true;
  std::string ext = Lower(fs::path(arg).extension().string());
  return ext == ".pgp" || ext == ".gpg" || ext == ".kbx" || ext == ".asc";
}

// One listing entry in PGP 2.6's columns: type, bits/key id, date, user id, so that the user
// id begins 21 characters after the "/". A key that cannot be used shows PGP's marker in the
// user id's place (so no address or name finds it); its user ids follow on indented lines.
void PrintKey(const gpg::Key& k) {
  // The first state that applies wins: a key both revoked and expired is shown as revoked.
  std::string mark = k.revoked    ? "*** KEY REVOKED ***"
                     : k.expired  ? "*** KEY EXPIRED ***"
                     : k.disabled ? "*** KEY DISABLED ***"
                     : k.invalid  ? "*** KEY INVALID ***"
                                  : "";
  // The key id loses its "0x" here. With eight digits left, the user id starts at column 30: 3 + 1
  // + 5 + 1 for type, bits and "/", 8 + 1 for the id, 10 + 1 for the date. The indent of 30 below
  // matches this and must change with it.
  std::printf("%s %5u/%s %s %s\n", k.secret ? "sec" : "pub", k.bits, k.keyId.substr(2).c_str(),
              DateText(k.created).c_str(), mark.empty() ? k.userId.c_str() : mark.c_str());
  for (const auto& uid : k.userIds) {
    // The main user id already stands on the key's own line, unless a marker took its place; then
    // it is listed here with the others.
    if (mark.empty() && uid == k.userId) continue;
    std::printf("%30s%s\n", "", uid.c_str());
  }
}

// Case is ignored and any part of the key id or of a user id is enough, also of one that PrintKey
// shows only on an indented line.
bool Selected(const gpg::Key& k, const std::string& filter) {
  if (filter.empty()) return true;
  std::string f = Lower(filter);
  if (Lower(k.keyId).find(f) != std::string::npos) return true;
  return std::any_of(k.userIds.begin(), k.userIds.end(),
                     [&](const std::string& u) { return Lower(u).find(f) != std::string::npos; });
}

// A key ring file of its own is read through a throwaway GnuPG home, so that nothing of it
// reaches the user's ring.
class ScratchHome {
 public:
  ScratchHome() {
    std::string tmpl = (fs::temp_directory_path() / "zvlpgp.XXXXXX").string();
    // mkdtemp writes the final name over the X's in place. If it fails, path_ stays empty, ok() is
    // false and the destructor has nothing to remove.
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~ScratchHome() {
    if (path_.empty()) return;
    gpg::ChildRun kill;
    // Daemons started for this home would outlive the gpg runs, so they are stopped before their
    // folder goes.
    kill.argv = {gpg::GnupgBinDir() + "/gpgconf", "--homedir", path_, "--kill", "all"};
    gpg::RunChild(kill);
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    fs::remove_all(path_, ec);
  }
  bool ok() const { return !path_.empty(); }
  gpg::ChildResult Gpg(std::vector<std::string> args) const {
    gpg::ChildRun run;
    run.argv = {gpg::GnupgBinDir() + "/gpg", "--homedir", path_, "--batch", "--no-tty"};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    return gpg::RunChild(run);
  }

 private:
  std::string path_;
};

// A new file of our own put in the name's place: an old file is not truncated on a failure
// and a link at the name is replaced, not followed.
bool WriteFile(const std::string& path, const std::string& bytes) {
  return WriteFileAtomic(path, bytes, nullptr, 0600);
}

// Signs the keys just imported with the user's own key, after a question. Declining is no error
// and returns 0. The pointers in signer point into ring, so ring must stay unchanged until the
// end.
int Certify(const std::vector<std::string>& fprs, const std::string& signerText) {
  std::vector<gpg::Key> ring;
  if (gpg::ListRing(ring)) return Fail("the key ring cannot be read");
  std::vector<const gpg::Key*> signer;
  if (auto err = gpg::FindKeys(ring, signerText, gpg::Use::Sign, true, signer))
    return Fail(std::string(gpgme_strerror(err)) + " (" + signerText + ")");
  std::printf("Certify the keys just added with your key %s \"%s\" (y/N)? ",
              signer[0]->keyId.c_str(), signer[0]->userId.c_str());
  std::fflush(stdout);
  char line[256] = "";
  // End of input leaves the answer empty, which counts as no; only the first letter is looked at.
  std::string answer = std::fgets(line, sizeof line, stdin) ? line : "";
  if (answer.empty() || std::tolower(static_cast<unsigned char>(answer[0])) != 'y') return 0;
  gpg::Context ctx(std::nullopt);  // GnuPG's own pinentry asks for the passphrase
  if (ctx.error() || gpgme_signers_add(ctx.get(), signer[0]->ref.get()))
    return Fail("the signing key cannot be used");
  gpg::ForgetRingListings();
  for (const auto& k : ring) {
    // Own keys, those with a secret part, are passed over.
    if (std::find(fprs.begin(), fprs.end(), k.fpr) == fprs.end() || k.secret) continue;
    // The signature is a local one, which is not exported with the key, and the null user id
    // covers all the key's valid user ids. A failure ends the loop, while keys certified before it
    // stay certified.
    if (auto err = gpgme_op_keysign(ctx.get(), k.ref.get(), nullptr, 0, GPGME_KEYSIGN_LOCAL))
      return Fail(std::string(gpgme_strerror(err)) + " (" + k.keyId + ")");
    std::printf("Key %s certified.\n", k.keyId.c_str());
  }
  return 0;
}

}  // namespace

int ListKeys(const Options& o) {
  std::string filter, ring;
  for (const auto& a : o.args) {
    // The order of arguments does not matter: "alice ring.pgp" and "ring.pgp alice" both search
    // ring.pgp for alice. A second ring-like name becomes the filter if none is set yet, and
    // further arguments are ignored.
    if (ring.empty() && LooksLikeKeyRing(a))
      ring = a;
    else if (filter.empty())
      filter = a;
  }
  std::vector<gpg::Key> keys;
  gpgme_error_t err = ring.empty() ? gpg::ListRing(keys) : gpg::ListFile(ring, keys);
  if (err) return Fail(std::string("cannot read the key ring: ") + gpgme_strerror(err));
  std::string name = ring.empty() ? gpg::PublicRingFile() : fs::absolute(ring).string();
  if (!name.empty()) std::printf("\nKey ring: '%s'\n", name.c_str());
  std::printf("Type Bits/KeyID    Date       User ID\n");
  int count = 0;
  for (const auto& k : keys) {
    if (!Selected(k, filter)) continue;
    PrintKey(k);
    ++count;
  }
  // Finding nothing prints "0 matching keys found." and still returns 0.
  std::printf(count == 1 ? "%d matching key found.\n" : "%d matching keys found.\n", count);
  return 0;
}

int ExtractKey(const Options& o) {
  if (o.args.size() < 2) return Fail("-kx needs a key and a file name");
  bool armor = o.keyCommand.find('a') != std::string::npos || o.Armor();
  const std::string& keyText = o.args[0];
  std::string file = o.args[1];
  // Any extension counts: "john" becomes "john.asc" when armoured, but "john.smith" is kept as it
  // is.
  if (!fs::path(file).has_extension()) file += armor ? ".asc" : ".pgp";
  std::string armored;
  if (o.args.size() >= 3) {
    ScratchHome scratch;
    if (!scratch.ok()) return Fail("no temporary folder");
    auto imp = scratch.Gpg({"--import", "--", o.args[2]});
    // gpg may end with 2 although it imported part of the ring, so the export below decides
    // whether the wanted key is there.
    if (imp.exitStatus != 0 && imp.exitStatus != 2)
      return Fail("cannot read key ring " + o.args[2]);
    auto exp =
        scratch.Gpg({"--armor", "--export-options", "export-minimal", "--export", "--", keyText});
    // gpg's messages can precede the armour in the output, and an export that matches nothing has
    // no armour at all. So the header line is looked for and the text before it cut off.
    if (exp.exitStatus != 0 || exp.output.find("-----BEGIN PGP") == std::string::npos)
      return Fail("key not found: " + keyText);
    armored = exp.output.substr(exp.output.find("-----BEGIN PGP"));
  } else {
    std::vector<gpg::Key> ring;
    if (auto err = gpg::ListRing(ring)) return Fail(gpgme_strerror(err));
    std::vector<const gpg::Key*> found;
    if (auto err = gpg::FindKeys(ring, keyText, gpg::Use::Any, true, found))
      return Fail(std::string(gpgme_strerror(err)) + " (" + keyText + ")");
    if (auto err = gpg::Export(found, false, false, armored)) return Fail(gpgme_strerror(err));
  }
  // Both ways above yield armoured text; the binary form is made from it only here.
  if (!WriteFile(file, armor ? armored : gpg::Dearmor(armored)))
    return Fail("cannot write " + file);
  std::printf("Key extracted to file '%s'.\n", file.c_str());
  return 0;
}

int AddKeys(const Options& o, const std::string& file) {
  gpg::ImportOutcome outcome;
  if (auto err = gpg::ImportFile(file, outcome)) return Fail(gpgme_strerror(err));
  if (outcome.considered == 0) return Fail("no keys found in " + file);
  std::printf("%d key(s) found, %d new, %d unchanged.\n", outcome.considered, outcome.imported,
              outcome.unchanged);
  std::vector<gpg::Key> ring;
  gpg::ListRing(ring);
  for (const auto& k : ring)
    if (std::find(outcome.fprs.begin(), outcome.fprs.end(), k.fpr) != outcome.fprs.end())
      PrintKey(k);
  // The question needs someone to answer it, hence the terminal test. Certify's result becomes the
  // exit code, so a failure there is reported although the keys are already on the ring.
  if (!o.signer.empty() && !o.Batch() && isatty(0)) return Certify(outcome.fprs, o.signer);
  return 0;
}

int GenerateKey(const Options& o) {
  if (o.Batch() || !isatty(0)) return Fail("making a key pair needs a terminal (run pgp -kg)");
  std::string gpgPath = gpg::GnupgBinDir() + "/gpg";
  char* argv[] = {gpgPath.data(), const_cast<char*>("--full-generate-key"), nullptr};
  // On success gpg takes the place of this process, keeps its terminal and gives the exit code;
  // the next line is reached only when the start failed.
  execv(argv[0], argv);
  return Fail("gpg cannot be started");
}

}  // namespace zvl::pgptool
