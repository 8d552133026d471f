// The armour copier of the decryption (a message as it arrived): with and without the header
// rewrite. What it writes is made of whole CR LF lines, and a rewrite keeps the armour's end.
#include <sstream>

#include "core/state.h"
#include "fuzz_support.h"
#include "pgp/pgp_decrypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  for (bool rewrite : {false, true}) {
    std::istringstream in(bytes);
    std::ostringstream out;
    bool armored = zvl::CopyArmorRewriteVersion(out, in, rewrite);
    const std::string text = out.str();
    if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0))
      zvl::fuzz::Fail("the copy does not end with a whole line");
    if (armored && text.find("-----END PGP ") == std::string::npos)
      zvl::fuzz::Fail("an armour reported whole has no end line");
  }
  return 0;
}
