#pragma once
// The statistics list of the Mixmaster client (its RELLIST file), written after a refresh
// found a Mixmaster table, so that the client picks random hops from the same statistics as
// the program's own chain engine, without the remailers the user excluded from automatic
// selection.
#include <string>

#include "stats/refresh_seams.h"
#include "stats/stats_table.h"

namespace zvl {

class MixStatsList : public MixStatsListWriter {
 public:
  std::string Write(const std::string& localFile, const PageScan& scan) override;
};

// Whether automatic selection may never choose the remailer named by a statistics row: listed
// in Cnf(1,13) by name or address, or missing from the allow-list Cnf(1,14) in selection
// mode 4.
bool ExcludedFromSelection(const std::string& rowName);

// The list file for a version 2 table: header, one line per remailer not excluded.
std::string Version2ListText(const PageScan& scan);
// An old-format page as the list file: the page as it is, without the table rows of excluded
// remailers.
std::string OldListText(const std::string& page);

// Where the list goes: Cnf(1,22) in the Mixmaster folder, or as it stands when it holds a
// folder part.
std::string MixStatsListPath();

}  // namespace zvl
