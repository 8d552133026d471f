/*
 * Checks how the first 16 armour characters of a PGP message become a mode number and a short key
 * id. Armour builds such a line from octets, and the parameterised test passes each row's line to
 * GetPgpPacketInfo and compares both results. A second test calls Base64DecodeQuad directly with
 * single groups of characters.
 */
#include "incoming/pgp_packet_probe.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <vector>

namespace zvl {
namespace {

// The 16 armour characters of 12 octets.
std::string Armour(const std::vector<std::uint8_t>& o) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three octets make 24 bits, cut into four groups of six: 85 01 0C gives 33, 16, 4, 12, which is
  // "hQEM". There is no padding, so one or two octets left over would be dropped.
  for (std::size_t i = 0; i + 2 < o.size(); i += 3) {
    const unsigned bits = (o[i] << 16) | (o[i + 1] << 8) | o[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += abc[(bits >> s) & 63];
  }
  return out;
}

// The expected id is the low half of the eight id octets. After 0x85 come two length octets and a
// version octet, so the id fills octets 4 to 11 and 55667788 comes from 8 to 11. After 0x86 four
// length octets push its end to octet 13, past the 12 decoded, and the id stays empty.
struct ProbeCase {
  const char* name;
  std::string line;
  int mode;
  std::string keyId;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, ModeAndKeyId) {
  // Not empty at the start, so a row expecting "" proves that the call clears the string.
  std::string keyId = "stale";
  EXPECT_EQ(GetPgpPacketInfo(GetParam().line, keyId), GetParam().mode);
  EXPECT_EQ(keyId, GetParam().keyId);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Probe,
    ::testing::Values(
        ProbeCase{"public key, two length octets",
                  Armour({0x85, 0x01, 0x0C, 0x03, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
                  0, "0x55667788"},
        ProbeCase{"public key, one length octet",
                  Armour({0x84, 0x8C, 0x03, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x01}),
                  0, "0x55667788"},
        ProbeCase{"marker packet reads the id as tag 1 does",
                  Armour({0xA8, 0x8C, 0x03, 0x11, 0x22, 0x33, 0x44, 0xAB, 0xCD, 0xEF, 0x01, 0x02}),
                  7, "0xABCDEF01"},
        ProbeCase{"public key, four length octets: id beyond the 12 octets",
                  Armour({0x86, 0, 0, 0, 0x8C, 0x03, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}), 0, ""},
        ProbeCase{"public key, no length octets", Armour({0x87, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                  0, ""},
        ProbeCase{"marker packet, four length octets",
                  Armour({0xAA, 0, 0, 0, 3, 'P', 'G', 'P', 0, 0, 0, 0}), 7, ""},
        ProbeCase{"conventional data, four length octets",
                  Armour({0xA6, 0, 0, 1, 0, 9, 9, 9, 9, 9, 9, 9}), 5, ""},
        ProbeCase{"compressed data, no length octets",
                  Armour({0xA3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 4, ""},
        ProbeCase{"literal data", Armour({0xAC, 20, 'b', 0, 0, 0, 0, 0, 'h', 'i', 0, 0}), 4, ""},
        ProbeCase{"unknown header", Armour({0x99, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 4, ""},
        ProbeCase{"gpg --symmetric armour (old-format symmetric session packet)",
                  "jA0ECQMCju2nJnC12RP/0jgB//qRsUqkmCeJp1o9yRcYxK1oJRJvTIzHKdeOqcjh", 5, ""},
        ProbeCase{"new-format symmetric session packet",
                  Armour({0xC3, 0x0D, 0x04, 0x09, 3, 2, 1, 2, 3, 4, 5, 6}), 5, ""},
        ProbeCase{"new-format public-key session packet",
                  Armour({0xC1, 0x5E, 0x03, 0x11, 0x22, 0x33, 0x44, 0xDE, 0xAD, 0xBE, 0xEF, 0x12}),
                  0, "0xDEADBEEF"},
        ProbeCase{"new-format public-key packet, five length octets",
                  Armour({0xC1, 0xFF, 0, 0, 1, 0, 3, 1, 2, 3, 4, 5}), 0, ""},
        ProbeCase{"a line shorter than 16 characters", "hQEMAxEiM0RVZnd", 4, ""},
        ProbeCase{"characters outside the alphabet count as 0", "!!!!!!!!!!!!!!!!", 4, ""}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores here, and the names must still
      // differ after the replacement.
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// A character outside the alphabet keeps its place as six zero bits: "T*a*" is 19, 0, 26, 0, hence
// 4C 06 80.
TEST(Base64DecodeQuad, DecodesFillsShortGroupsAndZeroesStrangers) {
  struct Row {
    const char* quad;
    std::uint8_t o1, o2, o3;
  } rows[] = {{"TWFu", 'M', 'a', 'n'}, {"/+//", 0xFF, 0xEF, 0xFF}, {"TQ", 'M', 0, 0},
              {"TQ==", 'M', 0, 0},     {"T*a*", 0x4C, 0x06, 0x80}, {"", 0, 0, 0}};
  for (const auto& r : rows) {
    // Non-zero at the start, so rows expecting zeros show that all three outputs are written.
    std::uint8_t a = 1, b = 1, c = 1;
    Base64DecodeQuad(r.quad, a, b, c);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({r.o1, r.o2, r.o3})) << r.quad;
  }
}

}  // namespace
}  // namespace zvl
