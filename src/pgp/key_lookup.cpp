/*
 * Turns a user text into the line that names a key, working from key lists already held in the
 * shared state. FindKeyId builds one Query and hands it to the search for the current back end:
 * FindInKeyList walks KeyInfo entries, FindInPubKeys walks stored listing lines. Both match by the
 * exact address when the text is one and by substring otherwise, but settle differently on one of
 * several matches. PrimaryKeyId stands apart and lists the GnuPG ring itself.
 */
#include "pgp/key_lookup.h"

#include <algorithm>

#include <cctype>
#include <vector>

#include "core/language.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/pgp_results.h"
#include "pgp/spgp.h"
#include "pgp/spgp_engine.h"
#include "platform/files.h"

namespace zvl {

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return Lower(text).find(Lower(part)) != std::string::npos;
}

// The other address of a nym server: "send@domain" and "config@domain" take mail for one
// account. The empty text when the user text is neither.
std::string AlternateText(const std::string& user) {
  auto at = user.find('@');
  if (at == std::string::npos) return {};
  std::string tail = user.substr(at);
  if (WildcardMatch("send@*.*", user)) return "config" + tail;
  if (WildcardMatch("config@*.*", user)) return "send" + tail;
  return {};
}

// True when the user id holds the address as a whole word (in angle brackets, alone, or
// beside a name: "bob@x.org (Bob)"), never as a part of a longer address.
bool HoldsAddress(const std::string& userId, const std::string& address) {
  if (address.empty()) return false;
  auto tokens = gpg::AddressTokens(userId);
  return std::find(tokens.begin(), tokens.end(), address) != tokens.end();
}

struct Query {
  std::string user, alternate;
  std::string address, alternateAddress;  // set when the user text is an address
  bool Matches(const std::string& matchText, const std::string& userId) const {
    // An empty alternate address answers nothing in HoldsAddress, so it needs no test here. The
    // substring rule needs one, because an empty part is found in every text.
    if (!address.empty())
      return HoldsAddress(userId, address) || HoldsAddress(userId, alternateAddress);
    return Contains(matchText, user) || (!alternate.empty() && Contains(matchText, alternate));
  }
};

Query MakeQuery(const std::string& user) {
  Query q;
  q.user = user;
  q.alternate = AlternateText(user);
  q.address = gpg::AddressOf(user);
  // "Name <a@b>" is a user id, not an address: only a text that is the address alone (with or
  // without angle brackets) asks for the exact rule.
  std::string t = Trim(user);
  bool bare = t.find(' ') == std::string::npos;
  if (!bare) q.address.clear();
  if (!q.address.empty() && !q.alternate.empty()) q.alternateAddress = gpg::AddressOf(q.alternate);
  return q;
}

bool Unusable(const KeyInfo& k) {
  // Blanks go around both the text and the word, so a word matches at either end of SpareText but
  // not inside a longer one.
  for (const char* word : {"revoked", "expired", "disabled", "invalid"})
    if ((" " + k.SpareText + " ").find(std::string(" ") + word + " ") != std::string::npos)
      return true;
  return false;
}

std::string FindInKeyList(const Query& q, bool forEncryption, bool report, std::string& info) {
  State& s = St();
  auto& list = s.pgp.KeyList;
  bool preferRsa = SafeVal(s.Cnf[CnfSec::Global][CnfGlobal::KeyPreference]) == 0;
  int result = -1, rsaCount = 0, dsaCount = 0;
  int count = std::min<int>(s.pgp.KeyListCount, static_cast<int>(list.size()));
  for (int i = 0; i < count; ++i) {
    KeyInfo& e = list[static_cast<std::size_t>(i)];
    if (!q.Matches(e.KeyId + "\t\"" + e.UserId, e.UserId)) continue;
    if (!report && !forEncryption) {
      result = i;
      break;
    }
    // A failed fetch leaves Algorithm empty, which keeps the key out of both counts and makes
    // `known` false below.
    if (e.Algorithm.empty()) {
      std::vector<char> buf(2048);
      if (spgpkeyprops(e.KeyId.c_str(), buf.data(), static_cast<std::int32_t>(buf.size())) == 0)
        e = ParseKeyProperties(std::string(buf.data()));
    }
    if (forEncryption && Unusable(e)) continue;
    if (report) {
      if (e.Algorithm == "RSA") ++rsaCount;
      if (e.Algorithm == "DSA") ++dsaCount;
    }
    bool known = !e.Algorithm.empty();
    bool preferred = preferRsa ? e.Algorithm == "RSA" : e.Algorithm != "RSA";
    // A known key of the other algorithm is taken just while nothing is held yet, as a fallback.
    // With RSA preferred, a DSA key at 0 and an RSA key at 1, the first pass sets result to 0 and
    // goes on, the second sets it to 1 and stops.
    if (forEncryption && result >= 0 && known && !preferred) continue;
    result = i;
    if (!report && (!known || !forEncryption || preferred)) break;
  }
  if (report) {
    if (rsaCount > 1) info += Lang(LangId::MoreThanOneRsaKey) + " " + q.user + "\r\n";
    if (dsaCount > 1) info += Lang(LangId::MoreThanOneDsaKey) + " " + q.user + "\r\n";
  }
  if (result < 0) return {};
  const KeyInfo& k = list[static_cast<std::size_t>(result)];
  return k.KeyId + "   \"" + k.UserId + "\"";
}

// The creation date of a listing line: its third word when it is a 10-character date of this
// or the last century.
std::string LineDate(const std::string& line) {
  std::string t = TrimLeft(line);
  // Each pass drops one word and the blanks behind it. A line with fewer than three words ends as
  // the empty text, which fails the size test below.
  for (int word = 0; word < 2; ++word) {
    auto blank = t.find(' ');
    t = blank == std::string::npos ? std::string() : TrimLeft(t.substr(blank));
  }
  std::string date = t.substr(0, t.find(' '));
  if (date.size() == 10 && (date.rfind("19", 0) == 0 || date.rfind("20", 0) == 0)) return date;
  return {};
}

std::string FindInPubKeys(const Query& q, bool report, std::string& info) {
  State& s = St();
  long count = static_cast<long>(SafeVal(s.PData[PD::KeyListCount]));
  if (count > static_cast<long>(s.PubKeys.size())) count = static_cast<long>(s.PubKeys.size());
  long result = -1;
  std::string resultDate;
  bool warned = false;
  for (long i = 0; i < count; ++i) {
    const std::string& line = s.PubKeys[static_cast<std::size_t>(i)];
    std::string matchText = line, userId = line;
    auto slash = line.find('/');
    if (slash != std::string::npos) {
      // Columns count from the slash: the key id at 1 to 8, the date at 10 to 19, the user id from
      // 21. A shorter line gets an empty user id, as substr would throw past the end.
      userId = slash + 21 <= line.size() ? line.substr(slash + 21) : std::string();
      matchText = "0x" + line.substr(slash + 1, 8) + "\t" + userId;
    }
    bool match = q.address.empty() ? Contains(matchText, q.user) ||
                                         (!q.alternate.empty() && Contains(line, q.alternate))
                                   : q.Matches(matchText, userId);
    if (!match) continue;
    std::string date = LineDate(line);
    // Dates compare as text, which puts year-first dates in order of age. Equal dates keep the
    // earlier line, and a line without a date never replaces one already held.
    if (result >= 0 && !(date > resultDate)) continue;
    if (report && result >= 0 && !warned) {
      info += Lang(LangId::MoreThanOneKeyAnswers) + " " + q.user + "\r\n";
      warned = true;
    }
    result = i;
    resultDate = date;
  }
  return result < 0 ? std::string() : s.PubKeys[static_cast<std::size_t>(result)];
}

}  // namespace

std::string FindKeyId(const std::string& user, bool forEncryption, std::string& info) {
  // The entry state of `info` chooses the mode, so it has to be read before the text is cleared.
  bool report = !info.empty();
  info.clear();
  Query q = MakeQuery(user);
  if (SafeVal(St().PData[PD::PgpBackEnd]) != 0)
    return FindInKeyList(q, forEncryption, report, info);
  return FindInPubKeys(q, report, info);
}

std::string PrimaryKeyId(const std::string& keyId) {
  std::string hex = Lower(Trim(keyId));
  if (hex.rfind("0x", 0) == 0) hex = hex.substr(2);
  if (hex.size() < 8) return keyId;
  std::vector<gpg::Key> ring;
  if (gpg::ListRing(ring, true) != 0) return keyId;
  for (const gpg::Key& key : ring)
    for (const std::string& fpr : key.subkeyFprs) {
      const std::string f = Lower(fpr);
      // A key id is taken as the tail of the fingerprint, so short and long ids both compare from
      // the end. The size test comes first because the subtraction would wrap for a longer id.
      if (f.size() >= hex.size() && f.compare(f.size() - hex.size(), hex.size(), hex) == 0)
        return key.keyId;
    }
  return keyId;
}

}  // namespace zvl
