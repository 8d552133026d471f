#pragma once
// The records the PGP library layer's result texts turn into, and their parsers.
//
// Texts (TAB separates fields, which hold no tabs):
//  - key listing: one line per key, ended by CR LF: private flag, TAB, key id, TAB, user id;
//  - key properties: one line of ten fields: private flag, key id, user id, bits, created,
//    a further text, fingerprint, trust code, validity code, algorithm code;
//  - signature result: one line of eleven fields: status code, signer detail, signer, date,
//    a whole number, a flag, valid flag, validity code, revoked, disabled, expired flags.
// A flag is "1" for true; codes are compared as text and unknown codes give the last word of
// their table.
#include <cstdint>
#include <string>

namespace zvl {

struct KeyInfo {
  bool IsPrivate = false;
  std::string KeyId;
  std::string UserId;
  std::string Bits;
  std::string Created;
  std::string SpareText;  // the layer puts the key's state words here ("revoked expired ...")
  std::string Fingerprint;
  std::string Algorithm;
  std::string Trust;
  std::string Validity;
};

struct SignatureInfo {
  std::string Status;
  std::string SignerDetail;
  std::string Signer;
  std::string SignatureDate;
  std::int32_t SpareNumber = 0;
  bool SpareFlag = false;
  bool Valid = false;
  std::string Validity;
  bool KeyRevoked = false;
  bool KeyDisabled = false;
  bool KeyExpired = false;
};

// Words of the code tables.
std::string SignatureStatusWord(const std::string& code);
std::string SignatureValidityWord(const std::string& code);
std::string KeyTrustWord(const std::string& code);
std::string KeyValidityWord(const std::string& code);
std::string KeyAlgorithmWord(const std::string& code);

// The number of CR LF pairs in the text (read up to its first NUL), as a 16-bit count.
std::int16_t CountLines(const std::string& text);

// Sizes St().pgp.KeyList to indices 0..count and fills entries from the first `count`
// CR LF-ended lines of a key listing (private flag, key id, user id); sets KeyListCount to the
// number of entries filled. A last line without CR LF is not read.
void ParseKeyList(const std::string& text, int count);

// One key's properties; an empty record when the text holds fewer than 5 characters.
KeyInfo ParseKeyProperties(const std::string& text);

// A signature result; Status "SIGNED_NOT" and nothing else for an unsigned text.
SignatureInfo ParseSignatureResult(const std::string& text);

}  // namespace zvl
