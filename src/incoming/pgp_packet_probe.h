#pragma once
// What an armoured PGP message holds, found from its first packet header alone: used with the
// PGP 2.6 command line, which has no analysis of its own.
#include <cstdint>
#include <string>

namespace zvl {

// Block modes of the probe (the decryption's modes): public-key, not encrypted, conventional,
// newer packet format.
inline constexpr int kProbePublicKey = 0;
inline constexpr int kProbeNotEncrypted = 4;
inline constexpr int kProbeConventional = 5;
inline constexpr int kProbeNewerFormat = 7;

// Decodes one group of Base64 characters (RFC 2045 alphabet). A shorter group is filled with
// "="; "=" and characters outside the alphabet count as 0.
void Base64DecodeQuad(const std::string& quad, std::uint8_t& o1, std::uint8_t& o2,
                      std::uint8_t& o3);

// Reads the packet header in the first 16 characters of the armoured data and returns the
// mode. `keyId` gets "0x" + the eight upper-case hex digits of the recipient's key id for a
// public-key session packet (and the marker packet) whose id lies within the 12 octets read,
// else the empty text. Old-format headers as PGP 2.6 writes them, and the session packets
// GnuPG writes (symmetric: old 8C or new C3; public-key: new C1).
int GetPgpPacketInfo(const std::string& armourLine, std::string& keyId);

}  // namespace zvl
