#include "incoming/pgp_packet_probe.h"

#include <array>
#include <cstdio>

namespace zvl {

namespace {

constexpr std::size_t kOctets = 12;
using Octets = std::array<std::uint8_t, kOctets>;

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

// "0x" + the octets at 1-based positions first..first+3; empty when they pass the 12th.
std::string KeyIdAt(const Octets& o, std::size_t first) {
  if (first < 1 || first + 3 > kOctets) return {};
  char text[11];
  std::snprintf(text, sizeof text, "0x%02X%02X%02X%02X", o[first - 1], o[first], o[first + 1],
                o[first + 2]);
  return text;
}

// A public-key session packet: header, `lengthOctets` length octets, the version octet, the
// eight-octet key id; its low four octets are the ones shown.
std::string SessionKeyId(const Octets& o, std::size_t lengthOctets) {
  return KeyIdAt(o, 1 + lengthOctets + 1 + 4 + 1);
}

// Length octets of an old-format header (types 0..2); type 3 has none, and no known length.
int OldLengthOctets(std::uint8_t header) {
  switch (header & 3) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return -1;
  }
}

// Length octets of a new-format header, from its first length octet; -1 for a partial length.
int NewLengthOctets(std::uint8_t first) {
  if (first < 192) return 1;
  if (first < 224) return 2;
  if (first == 255) return 5;
  return -1;
}

}  // namespace

void Base64DecodeQuad(const std::string& quad, std::uint8_t& o1, std::uint8_t& o2,
                      std::uint8_t& o3) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i)
    bits = (bits << 6) | static_cast<std::uint32_t>(i < quad.size() ? Base64Value(quad[i]) : 0);
  o1 = static_cast<std::uint8_t>(bits >> 16);
  o2 = static_cast<std::uint8_t>(bits >> 8);
  o3 = static_cast<std::uint8_t>(bits);
}

int GetPgpPacketInfo(const std::string& armourLine, std::string& keyId) {
  keyId.clear();
  if (armourLine.size() < 16) return kProbeNotEncrypted;
  Octets o{};
  for (std::size_t q = 0; q < 4; ++q)
    Base64DecodeQuad(armourLine.substr(q * 4, 4), o[q * 3], o[q * 3 + 1], o[q * 3 + 2]);
  const std::uint8_t header = o[0];
  // New-format headers GnuPG writes for its session packets.
  if (header == 0xC3) return kProbeConventional;
  if (header == 0xC1) {
    const int length = NewLengthOctets(o[1]);
    if (length > 0) keyId = SessionKeyId(o, static_cast<std::size_t>(length));
    return kProbePublicKey;
  }
  int mode = kProbeNotEncrypted;
  switch (header & 252) {
    case 0x84: mode = kProbePublicKey; break;
    case 0xA8: mode = kProbeNewerFormat; break;
    case 0xA4:  // conventionally encrypted data
    case 0x8C:  // a symmetric-key session packet
      return kProbeConventional;
    default: return kProbeNotEncrypted;
  }
  const int length = OldLengthOctets(header);
  if (length > 0) keyId = SessionKeyId(o, static_cast<std::size_t>(length));
  return mode;
}

}  // namespace zvl
