// The configuration file reader: the input as "ZVLConf.DAT". A file that read cleanly is
// written and read once more; the copy we wrote ourselves must read cleanly to the same tables.
#include "core/config_file.h"
#include "core/state.h"
#include "fuzz_support.h"

namespace {

// The first cell where two tables differ, for the failure report. A list saved up to its first
// row without a name (`stopAtEmpty`) is compared up to that row.
template <class Grid>
void SameOrFail(const char* name, const Grid& was, const Grid& now, bool stopAtEmpty = false) {
  for (std::size_t r = 0; r < was.size() && !(stopAtEmpty && was[r][0].empty()); ++r)
    for (std::size_t c = 0; c < was[r].size(); ++c)
      if (was[r][c] != now[r][c])
        zvl::fuzz::Fail(std::string("the written configuration reads back different values: ") +
                        name + "(" + std::to_string(r) + "," + std::to_string(c) + ") \"" +
                        was[r][c] + "\" became \"" + now[r][c] + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  auto path = zvl::fuzz::WriteScratch(zvl::kConfigFileName, zvl::fuzz::Bytes(data, size));
  if (!zvl::ReadConfigFile(path).empty()) return 0;
  auto& s = zvl::St();
  auto copy = zvl::fuzz::Scratch() / "copy.DAT";
  // Every value can be stored: a configuration that read cleanly always writes (unless its
  // scramble key is lost, which blocks storing new secrets on purpose).
  if (s.ScrambleKeyLost) return 0;
  std::string written = zvl::WriteConfigFile(copy);
  if (!written.empty()) zvl::fuzz::Fail("the configuration read cannot be written: " + written);
  auto cnf = s.Cnf;
  auto prof = s.UserProf;
  auto nyms = s.Nyms;
  std::string err = zvl::ReadConfigFile(copy);
  if (!err.empty()) zvl::fuzz::Fail("the written configuration does not read back: " + err);
  SameOrFail("Cnf", cnf, s.Cnf);
  SameOrFail("UserProf", prof, s.UserProf);
  SameOrFail("Nyms", nyms, s.Nyms, true);
  return 0;
}
