// The program data file reader: the input as "ZVLData.DAT". A file that read cleanly is saved
// and read once more; the copy we wrote ourselves must read cleanly too.
#include "core/program_data.h"
#include "core/state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  zvl::fuzz::WriteScratch(zvl::kProgramDataFileName, zvl::fuzz::Bytes(data, size));
  zvl::LoadProgramData();
  auto& s = zvl::St();
  if (s.ProgramDataSaveBlocked) return 0;
  // Every value can be stored: a file that read cleanly always saves.
  std::string saved = zvl::SaveProgramData();
  if (!saved.empty()) zvl::fuzz::Fail("the program data read cannot be saved: " + saved);
  auto rstring = s.RString;
  auto remStats = s.RemStats;
  zvl::LoadProgramData();
  if (s.ProgramDataSaveBlocked) zvl::fuzz::Fail("the saved program data file does not read back");
  if (!zvl::fuzz::SameCells(s.RString, rstring) || !zvl::fuzz::SameCells(s.RemStats, remStats))
    zvl::fuzz::Fail("the saved program data file reads back different tables");
  return 0;
}
