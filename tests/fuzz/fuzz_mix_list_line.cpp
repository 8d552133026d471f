// The Mixmaster list: each input line through ParseMixListLine, then the input as the list
// file "type2.lis" searched by FindMixRemailer (the whole list, and the first line's name and
// address).
#include "core/state.h"
#include "fuzz_support.h"
#include "pgp/mix_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  std::string bytes = zvl::fuzz::Bytes(data, size);
  auto lines = zvl::fuzz::Lines(bytes);
  for (const auto& line : lines) {
    zvl::MixListEntry e;
    if (zvl::ParseMixListLine(line, e)) {
      if (e.name.empty() || e.keyId.empty() || e.address.find('@') == std::string::npos)
        zvl::fuzz::Fail("an entry accepted without name, address or key id");
      (void)zvl::MixCaps(e.flags);
    }
  }
  auto& s = zvl::St();
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixFolder] = zvl::fuzz::Scratch().string();
  s.Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixListFile] = "type2.lis";
  zvl::fuzz::WriteScratch("type2.lis", bytes);
  zvl::DropMixListCache();
  std::vector<std::string> searches = {""};
  if (!lines.empty()) {
    zvl::MixListEntry e;
    zvl::ParseMixListLine(lines[0], e);
    searches.push_back(e.name);
    searches.push_back(e.address);
  }
  for (auto search : searches) {
    zvl::MixRemailer r;
    (void)zvl::FindMixRemailer(search, r);
  }
  return 0;
}
