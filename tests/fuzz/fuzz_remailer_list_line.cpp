// The remailer capability lines: each input line through ParseRemailerListLine, then the
// lines as the RString table (and the statistics rows) searched by FindRemailer with the
// first line as the search term.
#include "core/state.h"
#include "fuzz_support.h"
#include "pgp/remailer_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  auto lines = zvl::fuzz::Lines(zvl::fuzz::Bytes(data, size));
  auto& s = zvl::St();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name, address, caps;
    zvl::ParseRemailerListLine(lines[i], name, address, caps);
    if (i + 1 < s.RString.size()) s.RString[i + 1] = lines[i];
    if (i < s.RemStats[0].size()) s.RemStats[i % 2][i / 2] = lines[i];
  }
  if (lines.empty()) return 0;
  for (int kind : {zvl::rk::Any, zvl::rk::Cypherpunk, zvl::rk::Mixmaster}) {
    std::string search = lines[0];
    zvl::RemailerInfo info;
    (void)zvl::FindRemailer(search, kind, info);
  }
  return 0;
}
