/*
 * Turns the result texts of the PGP library layer into records. ParseKeyProperties and
 * ParseSignatureResult share PrepareFields, which reduces the text to one line and splits it, then
 * pick fields by position through Field, Flag and Word. ParseKeyList walks many lines itself and
 * writes into the shared St().pgp, while the other two return their record. Short text is no
 * error: fields that are not there come out empty, false or 0.
 */
#include "pgp/pgp_results.h"

#include <cstdlib>
#include <vector>

#include "core/state.h"
#include "core/util.h"

namespace zvl {

namespace {

const char kTab = '\t';

// The text up to its first NUL: whatever a buffer holds after it is never read.
std::string UpToNul(const std::string& text) {
  auto nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

// Up to the first CR LF, then up to the first NUL, blanks cut at both ends, then split at
// tabs from the left into at most `maxFields` trimmed fields.
std::vector<std::string> PrepareFields(const std::string& text, std::size_t maxFields,
                                       std::string* prepared = nullptr) {
  std::string line = text;
  auto crlf = line.find("\r\n");
  if (crlf != std::string::npos) line.resize(crlf);
  line = Trim(UpToNul(line));
  if (prepared) *prepared = line;
  // The added tab closes the last field, so the loop can find each field by the tab that ends it:
  // "1", tab, "AB" gives two fields. An empty line still gives one empty field.
  line += kTab;
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Text after the last wanted tab is dropped, not joined to the last field.
  while (fields.size() < maxFields) {
    auto tab = line.find(kTab, start);
    if (tab == std::string::npos) break;
    fields.push_back(Trim(line.substr(start, tab - start)));
    start = tab + 1;
  }
  return fields;
}

// Positions count from 1, so 0 must not be passed. One past the end gives the empty text instead
// of reading outside the vector.
std::string Field(const std::vector<std::string>& f, std::size_t oneBased) {
  return oneBased <= f.size() ? f[oneBased - 1] : std::string();
}

// The word for a code field; the empty text when the field is not present at all.
std::string Word(const std::vector<std::string>& f, std::size_t oneBased,
                 std::string (*table)(const std::string&)) {
  // A field that is present but empty still goes through the table, so an empty trust code gives
  // "Unknown" while an absent one gives "".
  return oneBased <= f.size() ? table(f[oneBased - 1]) : std::string();
}

bool Flag(const std::vector<std::string>& f, std::size_t oneBased) {
  return Field(f, oneBased) == "1";
}

// The leading whole number of a field; 0 when it has none (a result field 5 that is not a
// whole number is not provided for by the library's texts).
std::int32_t WholeNumber(const std::string& text) {
  return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// "1" has no case of its own: like an empty code it gives SIGNED_NOT, on which
// ParseSignatureResult stops.
std::string SignatureStatusWord(const std::string& code) {
  if (code == "0") return "SIGNED_GOOD";
  if (code == "2") return "SIGNED_BAD";
  if (code == "3") return "SIGNED_NO_KEY";
  return "SIGNED_NOT";
}

std::string SignatureValidityWord(const std::string& code) {
  if (code == "1") return "Invalid";
  if (code == "2") return "Marginal";
  if (code == "3") return "Complete";
  return "Unknown";
}

// The codes have gaps: "1", "3" and "4" give "Unknown".
std::string KeyTrustWord(const std::string& code) {
  if (code == "0") return "Undefined";
  if (code == "2") return "Never";
  if (code == "5") return "Marginal";
  if (code == "6") return "Complete";
  if (code == "7") return "Ultimate";
  return "Unknown";
}

std::string KeyValidityWord(const std::string& code) {
  if (code == "1") return "Invalid";
  if (code == "2") return "Marginal";
  if (code == "3") return "Complete";
  return "Unknown";
}

std::string KeyAlgorithmWord(const std::string& code) {
  if (code == "1") return "RSA";
  if (code == "2") return "RSAEncryptOnly";
  if (code == "3") return "RSASignOnly";
  if (code == "4") return "ElGamal";
  if (code == "5") return "DSA";
  return "Invalid";
}

std::int16_t CountLines(const std::string& text) {
  std::string t = UpToNul(text);
  long n = 0;
  // Counts line ends, not lines: "a", CR LF, "b" gives 1, which matches ParseKeyList leaving an
  // unended last line unread.
  for (auto p = t.find("\r\n"); p != std::string::npos; p = t.find("\r\n", p + 2)) ++n;
  return static_cast<std::int16_t>(n > 32767 ? 32767 : n);
}

void ParseKeyList(const std::string& text, int count) {
  auto& pgp = St().pgp;
  // A negative count would become a huge size in the cast below.
  if (count < 0) count = 0;
  pgp.KeyList.assign(static_cast<std::size_t>(count) + 1, KeyInfo{});
  pgp.KeyListCount = 0;
  std::string t = UpToNul(text);
  std::size_t start = 0;
  // Ends at `count` or when the line ends run out. With count 3 and two lines, KeyListCount is 2
  // and KeyList has four entries, the last two blank. An empty line also takes an entry.
  while (pgp.KeyListCount < count) {
    auto crlf = t.find("\r\n", start);
    if (crlf == std::string::npos) break;
    std::string line = t.substr(start, crlf - start) + kTab;
    start = crlf + 2;
    std::vector<std::string> f;
    std::size_t from = 0;
    while (f.size() < 3) {
      auto tab = line.find(kTab, from);
      if (tab == std::string::npos) break;
      f.push_back(Trim(line.substr(from, tab - from)));
      from = tab + 1;
    }
    KeyInfo& k = pgp.KeyList[static_cast<std::size_t>(pgp.KeyListCount)];
    k.IsPrivate = Field(f, 1) == "1";
    k.KeyId = Field(f, 2);
    k.UserId = Field(f, 3);
    ++pgp.KeyListCount;
  }
}

KeyInfo ParseKeyProperties(const std::string& text) {
  KeyInfo k;
  std::string prepared;
  auto f = PrepareFields(text, 10, &prepared);
  // The length is that of the whole trimmed line, not of a field.
  if (prepared.size() < 5) return k;
  k.IsPrivate = Flag(f, 1);
  k.KeyId = Field(f, 2);
  k.UserId = Field(f, 3);
  k.Bits = Field(f, 4);
  k.Created = Field(f, 5);
  k.SpareText = Field(f, 6);
  k.Fingerprint = Field(f, 7);
  k.Trust = Word(f, 8, KeyTrustWord);
  k.Validity = Word(f, 9, KeyValidityWord);
  k.Algorithm = Word(f, 10, KeyAlgorithmWord);
  return k;
}

SignatureInfo ParseSignatureResult(const std::string& text) {
  SignatureInfo s;
  auto f = PrepareFields(text, 11);
  s.Status = SignatureStatusWord(Field(f, 1));
  // The remaining fields keep their defaults here, even if the text held values for them.
  if (s.Status == "SIGNED_NOT") return s;
  s.SignerDetail = Field(f, 2);
  s.Signer = Field(f, 3);
  s.SignatureDate = Field(f, 4);
  s.SpareNumber = WholeNumber(Field(f, 5));
  s.SpareFlag = Flag(f, 6);
  s.Valid = Flag(f, 7);
  s.Validity = Word(f, 8, SignatureValidityWord);
  s.KeyRevoked = Flag(f, 9);
  s.KeyDisabled = Flag(f, 10);
  s.KeyExpired = Flag(f, 11);
  return s;
}

}  // namespace zvl
