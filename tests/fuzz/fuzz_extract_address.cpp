// ExtractAddress over header values and user names of any shape.
#include "core/address_helpers.h"
#include "core/state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  std::string text = zvl::fuzz::Bytes(data, size);
  std::string address = zvl::ExtractAddress(text);
  if (!address.empty() && address.find('@') == std::string::npos)
    zvl::fuzz::Fail("an address without \"@\"");
  (void)zvl::ExtractAddress(address);
  return 0;
}
