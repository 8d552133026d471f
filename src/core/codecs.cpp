/*
 * Turns byte strings into the forms mail can carry: Base64, quoted-printable and uuencoded bodies,
 * text in its outgoing character set, and encoded header words. The string and stream variants of
 * each body encoding share one worker (Base64Lines, QpEncoder or UuLine), so the same bytes give
 * the same output either way. Stream variants read through ReadFull and take a chunk shorter than
 * requested as the end of input. Functions that read UTF-8 step through it with Utf8Char, and
 * EncodeHeaderWordQ lets ToOutgoingCharset choose bytes and charset name before it encodes
 * anything.
 */
#include "core/codecs.h"

#include <algorithm>
#include <cstring>

namespace zvl {

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes hold the top two and the low six bits: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace zvl

namespace zvl {

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Base64 works on 57 input bytes per output line of 76 characters.
constexpr std::size_t kB64LineBytes = 57;
constexpr std::size_t kB64ChunkLines = 4096;

// Two output characters for every 12-bit value, so a group of three bytes costs two lookups.
struct PairTable {
  char pairs[4096][2];
  PairTable() {
    for (int v = 0; v < 4096; ++v) {
      pairs[v][0] = kBase64Alphabet[v >> 6];
      pairs[v][1] = kBase64Alphabet[v & 63];
    }
  }
};
const PairTable& Pairs() {
  // Built on the first call; C++ makes concurrent first calls wait for that one construction, so
  // threads can share the table without a lock.
  static const PairTable table;  // constant after construction
  return table;
}

// Encodes `n` bytes (any count) as Base64 lines into `out`, which must have room for
// EncodedBase64Size(n) characters; returns the characters written.
std::size_t Base64Lines(const unsigned char* in, std::size_t n, char* out) {
  const auto& pairs = Pairs().pairs;
  char* o = out;
  while (n > 0) {
    const std::size_t take = n < kB64LineBytes ? n : kB64LineBytes;
    std::size_t i = 0;
    for (; i + 3 <= take; i += 3) {
      // "Man" gives v = 0x4D616E: the upper 12 bits, 0x4D6, look up "TW" and the lower, 0x16E,
      // look up "Fu".
      const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
      std::memcpy(o, pairs[v >> 12], 2);
      std::memcpy(o + 2, pairs[v & 0xFFF], 2);
      o += 4;
    }
    // 57 is divisible by 3, so a remainder of one or two bytes occurs only in the last line. A
    // single "M" becomes "TQ==".
    if (take - i == 1) {
      const unsigned v = unsigned(in[i]) << 16;
      *o++ = kBase64Alphabet[v >> 18];
      *o++ = kBase64Alphabet[(v >> 12) & 63];
      *o++ = '=';
      *o++ = '=';
    } else if (take - i == 2) {
      const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8);
      *o++ = kBase64Alphabet[v >> 18];
      *o++ = kBase64Alphabet[(v >> 12) & 63];
      *o++ = kBase64Alphabet[(v >> 6) & 63];
      *o++ = '=';
    }
    *o++ = '\r';
    *o++ = '\n';
    in += take;
    n -= take;
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t EncodedBase64Size(std::size_t n) {
  // Must match what Base64Lines writes, since that function does no bounds check. For 58 bytes:
  // two lines, 80 characters with padding and 4 for the line ends, 84 in all; for 0 bytes, 0.
  const std::size_t lines = (n + kB64LineBytes - 1) / kB64LineBytes;
  return (n + 2) / 3 * 4 + lines * 2;
}

// Reads until `want` bytes are in or the stream ends; the count read.
std::size_t ReadFull(std::istream& in, char* buf, std::size_t want) {
  std::size_t got = 0;
  // A count below `want` therefore means the stream ended or failed, which the callers use to
  // recognise their last chunk.
  while (got < want && in) {
    in.read(buf + got, static_cast<std::streamsize>(want - got));
    got += static_cast<std::size_t>(in.gcount());
  }
  return got;
}

// The quoted-printable encoder as a state machine, so text can be fed in pieces.
class QpEncoder {
 public:
  // Keeps a reference, so the string must outlive the encoder. It may be emptied between calls to
  // Feed, because the line position is counted in column_ and not taken from the string.
  explicit QpEncoder(std::string& out) : out_(out) {}

  void Feed(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Byte(static_cast<unsigned char>(data[i]));
  }

  // Must follow the last Feed, or a CR or blank still held back is lost. A blank before a final CR
  // stays literal because "=0D" follows it; a blank at the very end is encoded.
  void Finish() {
    if (pendingCr_) {
      FlushBlankLiteral();
      Encoded('\r');
      pendingCr_ = false;
    }
    if (pendingBlank_) {
      Encoded(static_cast<unsigned char>(pendingBlank_));
      pendingBlank_ = 0;
    }
  }

 private:
  // A CR or blank can't be written until the next byte shows whether a line ends there, so both
  // are held in members, even across calls to Feed. "a", blank, CR, LF comes out as "a=20" and a
  // line end.
  void Byte(unsigned char c) {
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') return LineEnd();
      FlushBlankLiteral();
      Encoded('\r');
    }
    if (c == '\n') return LineEnd();
    if (c == '\r') {
      pendingCr_ = true;
      return;
    }
    // Another byte on the same line proves the held blank isn't at the line end. Of two blanks
    // before a line end, the first is written as it is and only the second is encoded.
    FlushBlankLiteral();
    if (c == ' ' || c == '\t') {
      pendingBlank_ = static_cast<char>(c);  // a blank at a line end must be encoded
    } else if (c >= 33 && c <= 126 && c != '=') {
      Token(reinterpret_cast<const char*>(&c), 1);
    } else {
      Encoded(c);
    }
  }

  void LineEnd() {
    if (pendingBlank_) {
      Encoded(static_cast<unsigned char>(pendingBlank_));
      pendingBlank_ = 0;
    }
    out_.append("\r\n", 2);
    column_ = 0;
  }

  void FlushBlankLiteral() {
    if (!pendingBlank_) return;
    const char b = pendingBlank_;
    pendingBlank_ = 0;
    Token(&b, 1);
  }

  void Encoded(unsigned char c) {
    const char t[3] = {'=', kHexDigits[c >> 4], kHexDigits[c & 15]};
    Token(t, 3);
  }

  // Writes one unbreakable token; a line holds at most 75 characters before its soft break.
  void Token(const char* t, std::size_t len) {
    // The 76th place is reserved for the "=" of a soft break. At column 74 a plain character still
    // fits, but "=3D" moves to the next line.
    if (column_ + len > 75) {
      out_.append("=\r\n", 3);
      column_ = 0;
    }
    out_.append(t, len);
    column_ += len;
  }

  std::string& out_;
  std::size_t column_ = 0;
  // 0 means none is held; only a blank or a TAB is ever stored.
  char pendingBlank_ = 0;
  bool pendingCr_ = false;
};

// Zero would map to a blank, which is easily lost at a line end, so it is written as "`". A full
// line's count of 45 gives "M".
char UuChar(unsigned v) { return v ? static_cast<char>(v + 32) : '`'; }

// One uuencoded line of up to 45 bytes.
void UuLine(const unsigned char* in, std::size_t n, std::string& out) {
  out += UuChar(static_cast<unsigned>(n));
  for (std::size_t i = 0; i < n; i += 3) {
    // Bytes missing from the last group count as zero; the count character tells a decoder how
    // many are real. "Cat" becomes "#0V%T" and "C" alone "!0P``".
    const unsigned b0 = in[i], b1 = i + 1 < n ? in[i + 1] : 0, b2 = i + 2 < n ? in[i + 2] : 0;
    out += UuChar(b0 >> 2);
    out += UuChar(((b0 << 4) | (b1 >> 4)) & 63);
    out += UuChar(((b1 << 2) | (b2 >> 6)) & 63);
    out += UuChar(b2 & 63);
  }
  out += "\r\n";
}

std::string UuBegin(const std::string& name) {
  std::string clean;
  for (char c : name) clean += (c == '\r' || c == '\n') ? ' ' : c;  // one begin line, always
  return "begin 644 " + clean + "\r\n";
}

}  // namespace

std::string EncodeBase64(const std::string& data) {
  std::string out(EncodedBase64Size(data.size()), '\0');
  out.resize(
      Base64Lines(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data()));
  return out;
}

bool EncodeBase64Stream(std::istream& in, std::ostream& out) {
  // A whole number of lines, 57 * 4096 = 233472 bytes, so padding and a short line can occur only
  // in the final chunk.
  const std::size_t chunk = kB64LineBytes * kB64ChunkLines;
  std::string buf(chunk, '\0');
  std::string enc(EncodedBase64Size(chunk), '\0');
  for (;;) {
    const std::size_t got = ReadFull(in, buf.data(), chunk);
    if (got > 0) {
      const std::size_t len =
          Base64Lines(reinterpret_cast<const unsigned char*>(buf.data()), got, enc.data());
      if (!out.write(enc.data(), static_cast<std::streamsize>(len))) return false;
    }
    if (got < chunk) break;
  }
  // Reaching the end of input also sets failbit, so only badbit counts as a read error.
  return !in.bad() && static_cast<bool>(out);
}

std::string EncodeQuotedPrintable(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  QpEncoder enc(out);
  enc.Feed(text.data(), text.size());
  enc.Finish();
  return out;
}

bool EncodeQuotedPrintableStream(std::istream& in, std::ostream& out) {
  constexpr std::size_t chunk = 1 << 20;
  std::string buf(chunk, '\0');
  std::string enc;
  enc.reserve(chunk * 3 + chunk / 16);
  QpEncoder qp(enc);
  for (;;) {
    const std::size_t got = ReadFull(in, buf.data(), chunk);
    qp.Feed(buf.data(), got);
    // Finish runs before the write so that a held CR or blank goes out with the last piece.
    if (got < chunk) qp.Finish();
    if (!out.write(enc.data(), static_cast<std::streamsize>(enc.size()))) return false;
    enc.clear();
    if (got < chunk) break;
  }
  return !in.bad() && static_cast<bool>(out);
}

std::string UuEncode(const std::string& data, const std::string& name) {
  std::string out = UuBegin(name);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  // Empty data skips the loop, leaving just the begin line, the zero count and "end".
  for (std::size_t i = 0; i < data.size(); i += 45)
    UuLine(p + i, std::min<std::size_t>(45, data.size() - i), out);
  out += "`\r\nend\r\n";
  return out;
}

bool UuEncodeStream(std::istream& in, std::ostream& out, const std::string& name) {
  // A multiple of 45, so only the last data line can be short.
  constexpr std::size_t chunk = 45 * 8192;
  std::string buf(chunk, '\0');
  // The begin line waits here and leaves with the first write, even when the input is empty.
  std::string enc = UuBegin(name);
  for (;;) {
    const std::size_t got = ReadFull(in, buf.data(), chunk);
    const auto* p = reinterpret_cast<const unsigned char*>(buf.data());
    for (std::size_t i = 0; i < got; i += 45)
      UuLine(p + i, std::min<std::size_t>(45, got - i), enc);
    if (got < chunk) enc += "`\r\nend\r\n";
    if (!out.write(enc.data(), static_cast<std::streamsize>(enc.size()))) return false;
    enc.clear();
    if (got < chunk) break;
  }
  return !in.bad() && static_cast<bool>(out);
}

namespace {

// Decodes one UTF-8 character at `i`; its length, or 0 when the bytes there are not one.
std::size_t Utf8Char(const std::string& s, std::size_t i, unsigned& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c = b(i);
  std::size_t len;
  // The smallest code point that needs this many bytes; a lower result is an overlong form, such
  // as 0xC0 0x80 for 0.
  unsigned min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // `cp` may already have been changed when 0 is returned, so callers use it only after a nonzero
  // length.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  unsigned cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = Utf8Char(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

OutgoingText ToOutgoingCharset(const std::string& text) {
  std::string latin1;
  latin1.reserve(text.size());
  bool wide = false;
  unsigned cp;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8Char(text, i, cp);
    if (len == 0) return {text, "ISO-8859-1"};  // not UTF-8: the bytes are ISO-8859-1
    // The scan goes on after a wide character, because a malformed sequence further on still makes
    // the whole text ISO-8859-1. The truncated byte added below is then unused.
    if (cp > 0xFF) wide = true;
    latin1 += static_cast<char>(cp);
    i += len;
  }
  if (wide) return {text, "UTF-8"};
  return {latin1, "ISO-8859-1"};
}

std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  unsigned cp;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8Char(text, i, cp);
    // Unlike ToOutgoingCharset, which gives up on the whole text, this keeps one byte and tries
    // again at the next, so valid characters after it are still converted.
    if (len == 0) {
      out += text[i++];
      continue;
    }
    out += cp > 0xFF ? '?' : static_cast<char>(cp);
    i += len;
  }
  return out;
}

std::string EncodeHeaderWordQ(const std::string& value) {
  if (value.empty()) return "";
  const OutgoingText t = ToOutgoingCharset(value);
  const bool utf8 = t.charset == "UTF-8";
  const std::string open = "=?" + t.charset + "?Q?";
  // The 2 is for the closing "?=". ISO-8859-1 leaves 58 characters and UTF-8 leaves 63, so the
  // longest piece, four bytes as 12 characters, always fits in an empty word.
  const std::size_t room = 75 - open.size() - 2;
  std::string out, word;
  auto endWord = [&] {
    if (!out.empty()) out += ' ';
    out += open + word + "?=";
    word.clear();
  };
  unsigned cp;
  for (std::size_t i = 0; i < t.bytes.size();) {
    // One character: a byte, or a whole UTF-8 sequence, never split between two words.
    std::size_t len = utf8 ? Utf8Char(t.bytes, i, cp) : 1;
    // UTF-8 is chosen only for text that decoded throughout; this keeps the loop advancing
    // regardless.
    if (len == 0) len = 1;
    std::string piece;
    for (std::size_t k = i; k < i + len; ++k) {
      const auto c = static_cast<unsigned char>(t.bytes[k]);
      if (c == ' ') {
        piece += '_';
      } else if (c < 32 || c >= 127 || c == '?' || c == '_' || c == '=') {
        piece += '=';
        piece += kHexDigits[c >> 4];
        piece += kHexDigits[c & 15];
      } else {
        piece += static_cast<char>(c);
      }
    }
    // Checked before appending, so a piece that doesn't fit starts the next word whole.
    if (word.size() + piece.size() > room) endWord();
    word += piece;
    i += len;
  }
  endWord();
  return out;
}

}  // namespace zvl
