// The packet reader of the file analysis: binary packets, armoured blocks and clear-signed
// texts of any shape.
#include "core/state.h"
#include "fuzz_support.h"
#include "pgp/spgp_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  std::string bytes = zvl::fuzz::Bytes(data, size);
  auto scan = zvl::gpg::ScanPackets(bytes);
  for (const auto& id : scan.recipients)
    if (id.size() != 16) zvl::fuzz::Fail("a recipient key id that is not 16 hex digits");
  (void)zvl::gpg::Dearmor(bytes);
  return 0;
}
