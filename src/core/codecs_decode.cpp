// The decoding half of the body encodings. Every decoder works on pieces of a stream, so a
// large attachment is never held whole in memory.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <sstream>

#include "core/codecs.h"
#include "core/util_text.h"

namespace zvl {

namespace {

// Turns base64, quoted-printable and uuencoded text back into bytes, from a string or from a
// stream. The base64 and quoted-printable stream functions fill a buffer through ReadSome and take
// a short fill as the end of input. What one piece leaves unfinished is carried over:
// Base64Decoder keeps the bits itself, while QpPiece reports how much it used and its caller moves
// the rest to the front. Uuencoded text goes line by line, and its string form wraps the stream
// form. A stream function that returns false may already have written part of its output.
constexpr std::size_t kChunk = 1 << 20;

// Reads until `want` bytes have arrived or the stream fails, so a smaller count means end or
// error. The bytes of a failing read still count, because a read that meets the end delivers what
// was left.
std::size_t ReadSome(std::istream& in, char* buf, std::size_t want) {
  std::size_t got = 0;
  while (got < want && in) {
    in.read(buf + got, static_cast<std::streamsize>(want - got));
    got += static_cast<std::size_t>(in.gcount());
  }
  return got;
}

// 0..63 for the alphabet, 64 for every other byte.
struct Base64Table {
  std::array<unsigned char, 256> v{};
  Base64Table() {
    // 64 is the one bit that no value 0..63 has, so Feed can OR four entries and find a foreign
    // character with a single test.
    v.fill(64);
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned i = 0; i < 64; ++i)
      v[static_cast<unsigned char>(a[i])] = static_cast<unsigned char>(i);
  }
};
const Base64Table& B64() {
  static const Base64Table table;
  return table;
}

// Base64 decoding that carries an incomplete group from one piece to the next.
class Base64Decoder {
 public:
  // Decodes n bytes into out (which must have room for n * 3 / 4 + 3); the count written.
  std::size_t Feed(const unsigned char* in, std::size_t n, char* out) {
    const auto& t = B64().v;
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
      // The fast path is right only on a group boundary; with characters pending, the four at i
      // would belong to two different groups.
      if (k_ == 0) {  // whole groups of four alphabet characters: the common case
        while (i + 4 <= n) {
          const unsigned a = t[in[i]], b = t[in[i + 1]], c = t[in[i + 2]], d = t[in[i + 3]];
          // i still points at the group's start, so the slow path below takes these characters
          // singly until a group is complete again.
          if ((a | b | c | d) & 64) break;
          // "TWFu" gives 19, 22, 5, 46, together 0x4D616E, the bytes "Man".
          const unsigned v = a << 18 | b << 12 | c << 6 | d;
          o[0] = static_cast<char>(v >> 16);
          o[1] = static_cast<char>(v >> 8);
          o[2] = static_cast<char>(v);
          o += 3;
          i += 4;
        }
        if (i >= n) break;
      }
      const unsigned v = t[in[i++]];
      // Line breaks and "=" are skipped alike; padding is never counted, since Finish learns the
      // length of the last group from k_.
      if (v & 64) continue;
      acc_ = acc_ << 6 | v;
      if (++k_ == 4) {
        o[0] = static_cast<char>(acc_ >> 16);
        o[1] = static_cast<char>(acc_ >> 8);
        o[2] = static_cast<char>(acc_);
        o += 3;
        k_ = 0;
        acc_ = 0;
      }
    }
    return static_cast<std::size_t>(o - out);
  }
  // The bytes of a last, padded group.
  std::size_t Finish(char* out) {
    std::size_t n = 0;
    // Two characters hold 12 bits: one byte and 4 spare bits. Three hold 18: two bytes and 2 spare
    // bits, so "TWE=" gives "Ma". A single leftover character has too few bits for a byte and is
    // dropped.
    if (k_ == 2) out[n++] = static_cast<char>(acc_ >> 4);
    if (k_ == 3) {
      out[n++] = static_cast<char>(acc_ >> 10);
      out[n++] = static_cast<char>(acc_ >> 2);
    }
    k_ = 0;
    acc_ = 0;
    return n;
  }

 private:
  // The six-bit values of the incomplete group, the newest lowest; k_ counts them and is 0 to 3
  // between calls.
  unsigned acc_ = 0;
  int k_ = 0;
};

int Hex(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Quoted-printable decoding of p[0..n); stops before a "=" whose sequence may go on in the next
// piece unless `last`. The count of input bytes used.
std::size_t QpPiece(const char* p, std::size_t n, bool last, std::string& out) {
  std::size_t i = 0;
  while (i < n) {
    const char* eq = static_cast<const char*>(std::memchr(p + i, '=', n - i));
    const std::size_t plain = (eq ? static_cast<std::size_t>(eq - p) : n) - i;
    out.append(p + i, plain);
    i += plain;
    if (i >= n) break;
    if (!last && n - i < 3) break;  // "=", "=X" or "=\r" may continue in the next piece
    // A "=" before a line break is a soft break: both vanish and the text lines join.
    if (i + 1 < n && p[i + 1] == '\n') {
      i += 2;
    } else if (i + 2 < n && p[i + 1] == '\r' && p[i + 2] == '\n') {
      i += 3;
    } else {
      // In the last piece fewer than two characters may follow the "="; -1 then stands in for
      // reading past n.
      const int hi = i + 2 < n ? Hex(static_cast<unsigned char>(p[i + 1])) : -1;
      const int lo = i + 2 < n ? Hex(static_cast<unsigned char>(p[i + 2])) : -1;
      // A malformed sequence stays as text. Only the "=" is used up, so what follows is still
      // examined for itself.
      if (hi < 0 || lo < 0) {
        out += '=';
        i += 1;
      } else {
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
      }
    }
  }
  return i;
}

// One uuencoded data line (without its line break) appended to out.
void UuLineDecode(const std::string& line, std::string& out) {
  if (line.empty()) return;
  // "M" is 77, so 77 - 32 = 45 bytes; the mask makes a backquote (96) count as 0, like a blank.
  const std::size_t count = static_cast<std::size_t>((line[0] - 32) & 63);
  const auto at = [&line](std::size_t i) -> unsigned {
    return i < line.size() ? static_cast<unsigned>((line[i] - 32) & 63) : 0;  // trimmed blanks
  };
  std::size_t done = 0;
  // The count, at most 63, rules the loop rather than the line's length; characters after the
  // needed groups are ignored.
  for (std::size_t i = 1; done < count; i += 4) {
    const unsigned v = at(i) << 18 | at(i + 1) << 12 | at(i + 2) << 6 | at(i + 3);
    const char bytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    // The last group may hold fewer real bytes: a count of 4 takes 3, then 1.
    const std::size_t take = std::min<std::size_t>(3, count - done);
    out.append(bytes, take);
    done += take;
  }
}

bool IsBeginLine(const std::string& line) {
  if (line.size() < 6) return false;
  std::string head = line.substr(0, 6);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "begin ";
}

bool IsEndLine(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  if (line.size() != 3) return false;
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return line == "end";
}

// The begin line without its first two words.
std::string BeginName(const std::string& line) {
  // "begin 644 my file.txt" gives "my file.txt": blanks inside the name survive, and a line
  // without a name gives the empty text.
  std::string rest = line;
  for (int word = 0; word < 2; ++word) {
    const std::size_t blank = rest.find(' ');
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  }
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  return rest;
}

}  // namespace

std::string DecodeBase64(const std::string& encoded) {
  // Room for all whole groups plus what Finish adds: 7 characters reserve 9 bytes and yield at
  // most 5.
  std::string out(encoded.size() / 4 * 3 + 6, '\0');
  Base64Decoder dec;
  std::size_t n =
      dec.Feed(reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size(), out.data());
  n += dec.Finish(out.data() + n);
  out.resize(n);
  return out;
}

bool DecodeBase64Stream(std::istream& in, std::ostream& out) {
  std::string buf(kChunk, '\0');
  std::string dec(kChunk / 4 * 3 + 6, '\0');
  Base64Decoder d;
  for (;;) {
    const std::size_t got = ReadSome(in, buf.data(), kChunk);
    std::size_t n = d.Feed(reinterpret_cast<const unsigned char*>(buf.data()), got, dec.data());
    // Input of an exact multiple of kChunk takes one more round with got 0, so Finish still runs,
    // and just once.
    if (got < kChunk) n += d.Finish(dec.data() + n);
    if (!out.write(dec.data(), static_cast<std::streamsize>(n))) return false;
    if (got < kChunk) break;
  }
  // ReadSome stops alike at the end and on a read error; bad() tells the two apart.
  return !in.bad() && static_cast<bool>(out);
}

std::string DecodeQuotedPrintable(const std::string& encoded) {
  std::string out;
  out.reserve(encoded.size());
  QpPiece(encoded.data(), encoded.size(), true, out);
  return out;
}

namespace {

// C0 controls, DEL and the C1 range of ISO-8859-1.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

}  // namespace

std::string DecodeHeaderWords(const std::string& text) {
  static const std::string kOpen = "=?ISO-8859-1?Q?";
  const std::size_t p = Lower(text).find(Lower(kOpen));
  if (p == std::string::npos) return text;
  const std::size_t q = text.find("?=", p + kOpen.size());
  if (q == std::string::npos) return text;
  std::string encoded = text.substr(p + kOpen.size(), q - p - kOpen.size());
  // Done before decoding, so that an underscore written as "=5F" stays an underscore.
  std::replace(encoded.begin(), encoded.end(), '_', ' ');
  std::string decoded = DecodeQuotedPrintable(encoded);
  // A line break in the word would end a line of the folder index, and so could forge it.
  decoded.resize(std::min(decoded.size(), decoded.find_first_of("\r\n")));
  std::replace(decoded.begin(), decoded.end(), '\t', ' ');
  // Must run while the text is still ISO-8859-1: in UTF-8 the bytes 0x80 to 0x9F are also parts of
  // ordinary characters. Tabs became blanks first, or they would be deleted here and join two
  // words.
  std::erase_if(decoded, [](char c) { return IsControl(static_cast<unsigned char>(c)); });
  if (decoded.empty()) return text;
  return Trim(text.substr(0, p) + Latin1ToUtf8(decoded) + text.substr(q + 2));
}

bool DecodeQuotedPrintableStream(std::istream& in, std::ostream& out) {
  // Two spare bytes for the carry: QpPiece holds back at most "=" and one character.
  std::string buf(kChunk + 2, '\0');
  std::string dec;
  dec.reserve(kChunk + 2);
  std::size_t carry = 0;
  for (;;) {
    const std::size_t got = ReadSome(in, buf.data() + carry, kChunk);
    const bool last = got < kChunk;
    const std::size_t have = carry + got;
    const std::size_t used = QpPiece(buf.data(), have, last, dec);
    carry = have - used;
    // The held-back bytes go to the front, where the next read is appended to them; after the last
    // piece the carry is 0.
    std::memmove(buf.data(), buf.data() + used, carry);
    if (!out.write(dec.data(), static_cast<std::streamsize>(dec.size()))) return false;
    dec.clear();
    if (last) break;
  }
  return !in.bad() && static_cast<bool>(out);
}

bool UuDecodeStream(std::istream& in, std::ostream& out, std::string* name) {
  std::string line, dec;
  bool begun = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!begun) {
      if (IsBeginLine(line)) {
        begun = true;
        // Without a begin line the caller's name is left untouched.
        if (name) *name = BeginName(line);
      }
      continue;
    }
    // Tested before decoding, since "end" would otherwise pass as a data line with a count of 5.
    // Input that runs out without an end line still succeeds.
    if (IsEndLine(line)) break;
    UuLineDecode(line, dec);
    if (dec.size() >= kChunk) {
      if (!out.write(dec.data(), static_cast<std::streamsize>(dec.size()))) return false;
      dec.clear();
    }
  }
  if (!out.write(dec.data(), static_cast<std::streamsize>(dec.size()))) return false;
  return begun && !in.bad();
}

bool UuDecode(const std::string& encoded, std::string& decoded, std::string* name) {
  std::istringstream in(encoded);
  std::ostringstream out;
  const bool ok = UuDecodeStream(in, out, name);
  // Set on failure too, to whatever was decoded until then.
  decoded = out.str();
  return ok;
}

}  // namespace zvl
