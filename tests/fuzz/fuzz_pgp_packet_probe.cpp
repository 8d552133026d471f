// The packet probe of the command-line decryption: any armour line, any Base64 group.
#include "core/state.h"
#include "fuzz_support.h"
#include "incoming/pgp_packet_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::ReuseState();
  std::string bytes = zvl::fuzz::Bytes(data, size);
  // A sentinel: left untouched, "x" is not empty and fails the length check below, so the probe
  // has to clear or replace it whatever the input.
  std::string keyId = "x";
  const int mode = zvl::GetPgpPacketInfo(bytes, keyId);
  if (mode != 0 && mode != 4 && mode != 5 && mode != 7)
    zvl::fuzz::Fail("a mode outside 0, 4, 5, 7");
  if (!keyId.empty() && (keyId.size() != 10 || keyId.rfind("0x", 0) != 0))
    zvl::fuzz::Fail("a key id that is not 0x and eight hex digits");
  if (!keyId.empty() && mode != 0 && mode != 7) zvl::fuzz::Fail("a key id for a mode without one");
  std::uint8_t a = 0, b = 0, c = 0;
  // Under four bytes of input, substr gives a shorter or empty group, so incomplete quads reach
  // the decoder too.
  zvl::Base64DecodeQuad(bytes.substr(0, 4), a, b, c);
  return 0;
}
