// The PGP library layer's result texts: a key listing (counted as its reader counts it, and
// with a count larger than the lines), a key's properties, a signature result.
#include "core/state.h"
#include "fuzz_support.h"
#include "pgp/pgp_results.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  std::string text = zvl::fuzz::Bytes(data, size);
  auto& pgp = zvl::St().pgp;
  int count = zvl::CountLines(text);
  for (int c : {count, count + 3, -1}) {
    zvl::ParseKeyList(text, c);
    if (pgp.KeyListCount < 0 || pgp.KeyListCount > std::max(c, 0) ||
        pgp.KeyList.size() < static_cast<std::size_t>(pgp.KeyListCount) + 1)
      zvl::fuzz::Fail("key list count does not match the list");
  }
  (void)zvl::ParseKeyProperties(text);
  (void)zvl::ParseSignatureResult(text);
  return 0;
}
