#pragma once
// One layer of a Cypherpunk (Type I) chain: the remailer directives ("::" block), optional
// extra headers ("##" block), the message, optional padding and an optional "**" cut mark;
// encrypted to the remailer's key and wrapped as an "Encrypted: PGP" request when asked.
#include <string>

namespace zvl {

// The plain layer (`HopFile`) for a message held in memory: "::", the directives, the
// "##" block when `extraHeaders` is not empty, every message line ended by CR LF (a line ends
// at CR LF or a bare CR), the padding block when the padding text's number is not 0, and the
// cut mark when the directives hold "EncryptKey:"/"Encrypt-Key:" and `cutMarks` is set.
std::string HopFileText(const std::string& message, const std::string& directives,
                        const std::string& extraHeaders, const std::string& paddingText,
                        bool cutMarks);

// Writes a layer for `remailer` around the file `inputFile` into a new temporary file of
// `folder` (empty: the work folder, written back). Returns the layer's path (the encrypted
// layer when `encrypt` is not 0), or the empty text:
//  - silently (errorText untouched) for empty directives, an empty remailer or a missing input;
//  - with errorText = Lang(LangId::UnableWriteRemailerLayerFile) CR LF reason when the layer cannot
//  be written;
//  - with errorText = Lang(LangId::UnableEncryptMessageRemailer) + ": " + remailer when encryption
//  fails, followed by CR LF and the PGP layer's reason when it gave one ("Unusable public key");
//  no plain layer stays.
// `keepPlain` not empty on entry keeps the plain layer and returns its path there (with
// encryption off it always comes back as the result's path). The input is never changed.
std::string BuildCpunkHop(const std::string& inputFile, const std::string& remailer,
                          const std::string& directives, const std::string& extraHeaders,
                          int encrypt, const std::string& paddingText, std::string& errorText,
                          std::string& folder, std::string& keepPlain, int cutMarks);

// Encrypts a layer to the key of exactly the address `remailer` and writes it, after "::",
// "Encrypted: PGP" and an empty line, to a new temporary file of `folder` (empty: the work
// folder, written back), the armour's Version line rewritten. Returns its path, or the empty
// text when encryption or writing failed (nothing of the attempt is left behind); `reason`,
// when given, then holds what the PGP layer said (empty when it said nothing).
std::string EncryptHopForRemailer(const std::string& layerFile, const std::string& remailer,
                                  std::string& folder, std::string* reason = nullptr);

// The recipient text handed to the PGP layer for a remailer address: the address in angle
// brackets, so the key is found by that exact address only. Empty for a text that is no single
// address (blanks, control characters, a leading "-"): such a text names no key.
std::string RemailerRecipient(const std::string& remailer);

}  // namespace zvl
