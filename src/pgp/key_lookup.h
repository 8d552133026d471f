#pragma once
#include <string>

namespace zvl {

// Finds the key that belongs to a user id, an address or a key id in the key list of the
// current PGP back end (as LoadKeyList left it; nothing is listed again) and returns a text
// that names it, or the empty text when no key answers.
//  - PGP library: key id, three blanks, the user id in double quotes. With `forEncryption`,
//    among several keys the preferred algorithm (Cnf(0,6)) wins; revoked, expired, disabled
//    and invalid keys are never chosen. The properties fetched for that stay in KeyList.
//  - PGP 2.6 program: the whole stored listing line; among several the newest.
// When `user` is an address ("a@b" or "<a@b>"), only keys whose user id holds exactly that
// address (in angle brackets, or as the whole user id; case ignored) answer, in both back ends:
// "bob@x.org" never finds "jimbob@x.org". A nym server's "send@" and "config@" addresses stand
// for each other. Any other text is looked for anywhere in "key id TAB \"user id" (library)
// or in the listing line's key id and user id columns (program), case ignored.
// `info` not empty on entry asks for the report mode: it is emptied and receives warning lines
// (language texts 577, 578, 579) about texts that several keys answer to.
std::string FindKeyId(const std::string& user, bool forEncryption, std::string& info);

// The key id ("0x" + eight hex digits) of the key on the GnuPG ring one of whose private
// (sub)keys has the id `keyId`: a message names the encryption subkey it was made for, the
// stored passphrases name the key by its primary id. `keyId` itself when no key answers.
std::string PrimaryKeyId(const std::string& keyId);

}  // namespace zvl
