/*
 * Finds out what a PGP message is by walking its outer packets, without decrypting or checking
 * anything. ScanPackets takes binary data as it is, recognises clear-signed text by its header
 * line, and sends other armour through Dearmor first. ScanBinary then steps from packet to packet
 * with Header, noting who the session key is encrypted to, and stops at the first packet that is
 * neither a session key nor a marker. The PacketScan is filled along the way, so findings made
 * before a malformed packet remain in it.
 */
#include "pgp/spgp_packets.h"

#include <cstdint>
#include <cstdio>

namespace zvl::gpg {

namespace {

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Bits collect in acc and leave as bytes once 8 are there. For "QUJD", Q is 16 and U is 20, giving
// 1044 in 12 bits; shifted right by 4 that is 65, "A", and 4 bits wait for the next letter. Older
// bits run off the top of acc, which does no harm because fewer than 8 are still needed.
std::string Base64Decode(const std::string& text) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : text) {
    int v = Base64Value(c);
    if (v < 0) {
      if (c == '=') break;
      continue;  // line breaks and blanks
    }
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// The lines of a text, line ends (CR LF or LF) removed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line break at the very end adds no empty line after it, while a last line without a break is
  // kept.
  while (start < text.size()) {
    auto lf = text.find('\n', start);
    std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string Hex(const std::string& bytes, std::size_t from, std::size_t count) {
  std::string out;
  char buf[3];
  // Stops at the end of the bytes, so the result can be shorter than asked.
  for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out;
}

// Reads one packet header at `pos`; false when it is not a packet header this reader follows.
bool Header(const std::string& b, std::size_t& pos, int& tag, std::size_t& length, bool& rest) {
  // On success pos stands at the packet's body. With rest set, length is what remains of the data
  // and not a length the packet states. The body may still reach past the end, which callers must
  // check.
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  rest = false;
  if (pos >= b.size() || !(at(pos) & 0x80)) return false;
  unsigned char ctb = at(pos++);
  // Bit 6 marks the newer header form, with the tag in the low six bits and a length whose first
  // octet tells its size.
  if (ctb & 0x40) {
    tag = ctb & 0x3F;
    if (pos >= b.size()) return false;
    unsigned o1 = at(pos++);
    if (o1 < 192) {
      length = o1;
    } else if (o1 < 224) {
      if (pos >= b.size()) return false;
      // Two octets cover 192 to 8383: 193 and 10 give (1 << 8) + 10 + 192 = 458.
      length = ((o1 - 192) << 8) + at(pos++) + 192;
    } else if (o1 == 255) {
      if (pos + 4 > b.size()) return false;
      length = (static_cast<std::size_t>(at(pos)) << 24) | (at(pos + 1) << 16) |
               (at(pos + 2) << 8) | at(pos + 3);
      pos += 4;
    } else {
      rest = true;  // partial body lengths: only data packets use them
      length = b.size() - pos;
    }
    return true;
  }
  // The older form keeps the tag in bits 2 to 5 and the length's size in the low two: 0x99 is tag
  // 6 with a two-octet length.
  tag = (ctb >> 2) & 0x0F;
  int lengthType = ctb & 3;
  std::size_t octets = lengthType == 0 ? 1 : lengthType == 1 ? 2 : lengthType == 2 ? 4 : 0;
  if (pos + octets > b.size()) return false;
  length = 0;
  for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | at(pos++);
  // Type 3 states no length, so the packet runs to the end of the data.
  if (lengthType == 3) {
    rest = true;
    length = b.size() - pos;
  }
  return true;
}

void ScanBinary(const std::string& b, PacketScan& scan) {
  std::size_t pos = 0;
  while (pos < b.size()) {
    int tag = 0;
    std::size_t length = 0;
    bool rest = false;
    if (!Header(b, pos, tag, length, rest)) {
      // Bad bytes after a good packet make the message unsupported; at the very start they mean it
      // is not PGP at all.
      scan.unsupported = scan.pgp;
      return;
    }
    scan.pgp = true;
    bool sessionKey = tag == 1 || tag == 3;
    // The whole session key packet must be present, because its bytes are read below.
    if (sessionKey && (rest || pos + length > b.size())) {
      scan.unsupported = true;
      return;
    }
    if (tag == 1) {
      // One version octet and eight of key id make the 9. With the check above, this keeps the
      // reads inside the data.
      if (length < 9 || b[pos] != 3) {
        scan.unsupported = true;  // only version 3 session key packets carry a key id
        return;
      }
      scan.recipients.push_back(Hex(b, pos + 1, 8));
    } else if (tag == 3) {
      scan.conventional = true;
    } else if (tag != 10) {  // 10: marker packet
      scan.firstDataTag = tag;
      scan.encrypted = tag == 9 || tag == 18 || tag == 20;
      // Encrypted data with no public-key session packet before it can be opened by a passphrase
      // alone, even when no tag 3 packet came first.
      if (scan.encrypted && scan.recipients.empty()) scan.conventional = true;
      return;
    }
    pos += length;
  }
}

}  // namespace

std::string Dearmor(const std::string& text) {
  auto lines = Lines(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("-----BEGIN PGP", 0) != 0) ++i;
  if (i == lines.size()) return {};
  ++i;
  // Armour headers ("Version: ...") up to the first empty line; some armours have none.
  std::size_t j = i;
  while (j < lines.size() && !lines[j].empty() && lines[j].find(':') != std::string::npos) ++j;
  // i moves on just when an empty line closes the headers; otherwise it stays on the line after
  // BEGIN, for armour that starts with its data.
  if (j < lines.size() && lines[j].empty()) i = j + 1;
  std::string data;
  for (; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("-----END", 0) == 0) break;
    if (!l.empty() && l[0] == '=') break;  // the checksum line
    data += l;
  }
  return Base64Decode(data);
}

PacketScan ScanPackets(const std::string& bytes) {
  PacketScan scan;
  // A packet header has its top bit set, which no character of ASCII armour has, so the first byte
  // tells the two apart.
  if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80)) {
    ScanBinary(bytes, scan);
    return scan;
  }
  for (const auto& line : Lines(bytes)) {
    // Tested before the general "-----BEGIN PGP", which this line also starts with. The first
    // armour line decides, so a clear-signed header further down does not count.
    if (line.rfind("-----BEGIN PGP SIGNED MESSAGE-----", 0) == 0) {
      scan.pgp = scan.clearSigned = true;
      return scan;
    }
    if (line.rfind("-----BEGIN PGP", 0) == 0) break;
  }
  std::string data = Dearmor(bytes);
  if (!data.empty()) ScanBinary(data, scan);
  return scan;
}

}  // namespace zvl::gpg
