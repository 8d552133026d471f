// Telling a private key that opens without a passphrase from one that needs one: the pgp
// program leaves the agent's cache alone only where no key of the home asks for a passphrase,
// so a protected key taken for an open one would let the agent answer for the caller.
#include <gtest/gtest.h>

#include <filesystem>

#include "pgp/spgp_engine.h"
#include "pgp/test_spgp_keys.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

TEST(PrivateKeyFiles, OnlyThePlainFormOpensWithoutAPassphrase) {
  struct Case {
    const char* what;
    std::string bytes;
    bool open;
  };
  const Case cases[] = {
      {"name-value, plain", "Created: 20261217T193854\nKey: (private-key (ecc (curve Ed25519)\n",
       true},
      {"name-value, key first", "Key: (private-key (rsa (n #00AB#)))\n", true},
      {"name-value, key on a continuation line", "Created: 1\nKey:\n (private-key (ecc\n", true},
      {"name-value, protected", "Created: 1\nKey: (protected-private-key (ecc\n", false},
      {"name-value, on a card", "Key: (shadowed-private-key (rsa\n", false},
      {"name-value, longer word", "Key: (private-keys (ecc\n", false},
      {"name-value, only the word", "Key: (private-key", false},
      {"name-value, key inside another value", "Label: Key: (private-key (ecc\n", false},
      {"name-value, no key", "Created: 1\nLabel: x\n", false},
      {"canonical, plain", "(11:private-key(3:ecc(5:curve7:Ed25519)", true},
      {"canonical, protected", "(21:protected-private-key(3:ecc", false},
      {"canonical, on a card", "(20:shadowed-private-key(3:rsa", false},
      {"canonical, before conversion", "(20:openpgp-private-key(7:version", false},
      {"empty", "", false},
      {"stray bytes", std::string("\0\x01(private-key ", 16), false},
  };
  for (const auto& c : cases) EXPECT_EQ(gpg::OpensWithoutPassphrase(c.bytes), c.open) << c.what;
}

// The files GnuPG itself writes: Alice's keys have a passphrase, Nopass's have none.
TEST(PrivateKeyFiles, TheFilesGnupgWritesAreToldApart) {
  auto& keys = test::Keys();
  int open = 0, closed = 0;
  for (const auto& e : fs::directory_iterator(keys.home->path() / "private-keys-v1.d")) {
    if (e.path().extension() != ".key") continue;
    (gpg::OpensWithoutPassphrase(test::ReadFile(e.path())) ? open : closed)++;
  }
  EXPECT_EQ(open, 2);    // Nopass's primary key and subkey
  EXPECT_EQ(closed, 2);  // Alice's
}

}  // namespace
}  // namespace zvl
