#pragma once
// The GnuPG homes and keys the PGP layer's tests share: made once per test program.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/gnupg_home.h"
#include "support/state_fixture.h"

namespace zvl::test {

// The user's home holds: Alice (own key pair, passphrase), Nopass (own pair without one),
// and public keys made elsewhere: a remailer, a revoked, an expired and a disabled key.
struct PgpKeys {
  std::unique_ptr<GnupgHome> remote;  // where the foreign keys were made
  std::unique_ptr<GnupgHome> home;    // the user's GnuPG home (GNUPGHOME)
  std::string alice, nopass, remailer, revoked, expired, disabled;
  static constexpr const char* kAlicePass = "correct horse";

  PgpKeys() {
    remote = std::make_unique<GnupgHome>();
    home = std::make_unique<GnupgHome>();
    remailer = remote->MakeKey("Remailer <remailer@x.org>");
    revoked = remote->MakeKey("Old Remailer <old@x.org>");
    expired = remote->MakeKey("Expired <bob@y.org>", "", "1d");
    disabled = remote->MakeKey("Disabled <dis@x.org>");
    remote->Revoke(revoked);
    for (const auto& f : {remailer, revoked, expired, disabled}) remote->GivePublicKeyTo(f, *home);
    home->Activate();
    alice = home->MakeKey("Alice <alice@z.org>", kAlicePass);
    nopass = home->MakeKey("Nopass <nopass@z.org>");
    home->Disable(disabled);
  }
  ~PgpKeys() {
    home.reset();
    remote.reset();
  }
};

// The shared keys, made on first use; the user's home is made GNUPGHOME again on every call.
inline PgpKeys& Keys() {
  static PgpKeys keys;
  keys.home->Activate();
  return keys;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zvl::test
