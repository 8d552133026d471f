#pragma once
// The two commands a remailer chain runs once per hop, encryption to recipients and
// decryption, done by starting gpg itself: one key listing at most and the one gpg run of the
// work. GPGME would first probe its engines (five programs) in every run of our program.
// The key choice is the engine's own (FindKeys over the same listing); the passphrase still
// travels on a pipe of its own, and the agent forgets every cached passphrase before and after
// a decryption with a passphrase the caller brings, so that it never answers for that one.
#include <string>
#include <vector>

#include "pgp/spgp_engine.h"

namespace zvl::pgptool {

// The public keys of the ring from gpg's colon listing, as the engine's ListRing gives them
// (without GPGME references, so they serve key choice, not GPGME calls).
gpgme_error_t ListRingDirect(std::vector<gpg::Key>& ring);
// Reads a colon listing (exposed for the tests).
std::vector<gpg::Key> KeysFromColonListing(const std::string& listing);

// Encryption to recipients only (no signing, no conventional key); the job as for gpg::Encode.
// On failure no output file is left and one that was there stays as it was.
gpgme_error_t EncryptDirect(const gpg::EncodeJob& job, std::string* detail);

// Decryption of an encrypted file (signatures inside are checked and reported); as gpg::Decode.
gpgme_error_t DecryptDirect(const gpg::DecodeJob& job,
                            std::vector<gpg::SignatureOutcome>& signatures);

// The keygrips of the private keys the agent of this GnuPG home keeps (its key files); with
// `passphraseNeeded`, also whether any of them asks for a passphrase (or cannot be told).
std::vector<std::string> PrivateKeyGrips(bool* passphraseNeeded = nullptr);

}  // namespace zvl::pgptool
