#pragma once
// The Mixmaster version 2 packet: 20 header sections of 512 bytes, then a 10240-byte body.
// A packet is built from the exit backwards: every hop gets a header section only its key can
// open, which holds the 3DES key that removes one layer from the sections after it and from
// the body.
#include <cstdint>
#include <string>
#include <vector>

#include "mix_crypto.h"

namespace mixmaste {

constexpr std::size_t kSections = 20;
constexpr std::size_t kSectionBytes = 512;
constexpr std::size_t kBodyBytes = 10240;
constexpr std::size_t kPacketBytes = kSections * kSectionBytes + kBodyBytes;
constexpr std::size_t kFieldBytes = 80;
constexpr std::size_t kChunkBytes = kBodyBytes - 4;
constexpr std::size_t kMaxChunks = 255;
constexpr std::size_t kMaxHops = kSections;

struct Hop {
  std::string address;
  std::string keyId;  // 16 bytes
  RsaKey key;
};

// What the exit hop learns of the message: the same for every copy of a chunk, so the exit
// delivers it once, and the same message id for every chunk, so it can put them together.
struct ExitData {
  std::string messageId;  // 16 bytes
  std::string packetId;   // 16 bytes, of this chunk
  int chunk = 1;          // 1-based
  int chunks = 1;
};

// The message as the exit hop receives it: the destination fields, the header fields and the
// message bytes. Header lines that do not fit a field go with the message, in the RFC 2822
// form ("##" CR, the header lines, an empty line, the message), never cut. False with `error`
// for more than 255 fields of a kind or a destination over 80 bytes.
bool BuildPayload(const std::vector<std::string>& destinations,
                  const std::vector<std::string>& headers, const std::string& message,
                  std::string& payload, std::string& error);

// The payload cut into packet bodies: each a 4-byte little-endian length, at most 10236 bytes
// of the payload and random bytes up to 10240.
std::vector<std::string> CutBodies(const std::string& payload);

// Builds one packet for the hops (first to exit) carrying one body. `days` is today's day
// number since 1970; each section's time stamp is up to 3 days earlier.
bool BuildPacket(const std::vector<Hop>& hops, const std::string& body, const ExitData& exit,
                 std::uint32_t days, std::string& packet, std::string& error);

// The packet as a mail to the first hop, with CR LF line ends.
std::string PacketMail(const std::string& firstAddress, const std::string& packet);

}  // namespace mixmaste
