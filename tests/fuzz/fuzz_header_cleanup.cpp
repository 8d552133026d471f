// The clean-up of a book's extra header lines for a queueing run: no line it keeps may carry a
// line break, and every kept line is a "name: value" line or a continuation line.
#include "book/queue_headers.h"
#include "core/state.h"
#include "fuzz_support.h"
#include "support/scripted_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  if (size == 0) return 0;
  // The first byte chooses the answers and the kind of chain.
  const uint8_t mode = data[0];
  auto* ui = static_cast<zvl::test::ScriptedUi*>(zvl::St().ui);
  if (mode & 1) ui->msgBoxAnswers.assign(4, zvl::mb::OK);
  zvl::St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::CapabilityWarnings] =
      std::string(1, (mode & 2) ? '1' : '0');
  zvl::QueueRun run;
  run.OldMixExit = (mode & 4) != 0;
  const std::string text = zvl::fuzz::Bytes(data + 1, size - 1);
  const auto out = zvl::CleanExtraHeaders(run, text, (mode & 8) != 0);
  if (out == zvl::StageOutcome::Error) zvl::fuzz::Fail("the clean-up has no error exit");
  if (run.HeaderLines.size() > 1001) zvl::fuzz::Fail("more than 1001 lines");
  if (out != zvl::StageOutcome::Go) return 0;
  for (const auto& line : run.HeaderLines) {
    if (line.find_first_of("\r\n") != std::string::npos)
      zvl::fuzz::Fail("a line break inside a header line");
    if (line.empty() || line.compare(0, 4, "    ") == 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos || line.compare(colon, 2, ": ") != 0)
      zvl::fuzz::Fail("not a header line");
  }
  const std::string& moved = run.MovedHeaders;
  if (!moved.empty() && (moved.size() < 2 || moved.compare(moved.size() - 2, 2, "\r\n") != 0))
    zvl::fuzz::Fail("moved headers without a final CR LF");
  return 0;
}
