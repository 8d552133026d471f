// The sweeps over a received message file, with PGP blocks copied through: whatever the file
// holds, the output starts with a pseudo-sender or mail "From " line, and no received line can
// pass for a marker line of a decrypted block.
#include <filesystem>
#include <string>

#include "core/header_filter.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util.h"
#include "fuzz_support.h"
#include "incoming/message_sweeps.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::ReuseState();
  const auto work = zvl::fuzz::Scratch() / "work";
  std::filesystem::create_directories(work);  // made for the first input only
  zvl::St().PData[zvl::PD::WorkFolder] = work.string();
  zvl::St().PData[zvl::PD::PgpBackEnd] = size % 2 ? "1" : "0";
  const auto path = zvl::fuzz::WriteScratch("in.ML0", zvl::fuzz::Bytes(data, size));
  zvl::CopyThroughDecrypter copy;
  zvl::DecryptPass pass;
  pass.Decrypter = &copy;
  zvl::DecryptFileState file;
  file.QueuedFile = path.string();
  if (zvl::ProcessQueuedFile(pass, file) != zvl::SweepsResult::Done)
    zvl::fuzz::Fail("a file without previews was abandoned");
  std::string out;
  zvl::ReadFileBytes(file.CurrentFile, out);
  zvl::DeleteFiles(file.CurrentFile);
  if (file.SweepNumber != 1) zvl::fuzz::Fail("nothing was decrypted, yet the file was swept again");
  if (!out.empty() && out.rfind("From ", 0) != 0 && zvl::Lower(out).rfind("from ", 0) != 0)
    zvl::fuzz::Fail("the output does not start with a sender line");
  for (const std::string& line : zvl::fuzz::Lines(out))
    if (!line.empty() && line[0] == '=' && zvl::HeaderPatternMatch(line, "=*BEGIN *") &&
        line.rfind("=!FALSE!=   ", 0) != 0)
      zvl::fuzz::Fail("a received marker look-alike was not defused");
  return 0;
}
