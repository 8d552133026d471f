// The statistics page scan: the input as a page, read for both table kinds as
// source 0 of its list (capability lines, groups and the removal pass
// included). Every row of a winning page has its 55 columns, and the scan ends
// on any input. A winning Mixmaster page also becomes the Mixmaster client's
// list, whose remailer lines are 44 wide.
#include <sstream>

#include "core/state.h"
#include "fuzz_support.h"
#include "stats/capability_update.h"
#include "stats/mix_stats_list.h"
#include "stats/stats_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  auto& st = zvl::St();
  st.Cnf[zvl::CnfSec::Stats][zvl::CnfStats::RefreshCapabilities] = "1";
  const std::string page = zvl::fuzz::Bytes(data, size);
  zvl::CapabilityRun run;
  for (int kind : {0, 1}) {
    std::istringstream in(page);
    zvl::StreamPageLines lines(in);
    zvl::CapabilityPage caps(run, kind == 0);
    zvl::PageScan scan = zvl::ScanStatsPage(lines, kind, &caps);
    caps.AfterPage();
    if (scan.rowCount < 0 || scan.rowCount > 300) zvl::fuzz::Fail("row count out of range");
    if (!scan.Wins()) continue;
    for (int i = 1; i <= scan.rowCount; ++i)
      if (scan.rows[static_cast<std::size_t>(i)].size() != 55) zvl::fuzz::Fail("row not 55 wide");
    if (kind == 1 && scan.format == zvl::TableFormat::Old) zvl::OldListText(page);
    if (kind == 1 && scan.format == zvl::TableFormat::Version2) {
      const std::string list = zvl::Version2ListText(scan);
      std::size_t lines = 0;
      for (std::size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos;
           at = end + 2)
        if (++lines > 4 && end > at && end - at != 44) zvl::fuzz::Fail("list line not 44 wide");
    }
  }
  return 0;
}
