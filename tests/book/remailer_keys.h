#pragma once
// The throwaway GnuPG home of the queueing tests, made once per test program on first use:
// the Cypherpunk remailers alpha, beta and gamma, the remailer delta whose key expired long
// ago, the nym server's send address and a nym whose key has a passphrase.
#include <memory>

#include "support/gnupg_home.h"

namespace zvl::test {

inline constexpr char kNymPass[] = "nym secret 7391";

// The home, made GNUPGHOME.
inline GnupgHome& RemailerKeyHome() {
  static std::unique_ptr<GnupgHome> home = [] {
    auto h = std::make_unique<GnupgHome>();
    for (const char* name : {"alpha", "beta", "gamma"})
      h->MakeKey(std::string("Remailer <") + name + "@ex.org>");
    h->MakeKey("Remailer <delta@ex.org>", "", "1d");
    h->MakeKey("Nym Server <send@nym.example>");
    h->MakeKey("Nym <n@nym.example>", kNymPass);
    return h;
  }();
  home->Activate();
  return *home;
}

}  // namespace zvl::test
