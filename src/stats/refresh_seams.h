#pragma once
// What the statistics refresh hands to others: the statistics page with the raw
// copies of the winning pages, the Mixmaster program's statistics list, the
// dial-up connection and the key updates. The program registers them in
// St().stats; unset, that step does nothing.
#include <string>
#include <vector>

namespace zvl {

struct PageScan;

// The local statistics page "Stats/Stats.htm" and the raw copies of the winning
// pages.
class StatsPageWriter {
 public:
  virtual ~StatsPageWriter() = default;
  // Creates the page (an existing one is overwritten) and writes its head.
  virtual void WriteHead() = 0;
  // The configured sources of a kind (0 Cypherpunk, 1 Mixmaster), listed on the
  // page.
  virtual void WriteSourceList(int kind, const std::vector<std::string>& sources) = 0;
  // Copies the winning page of a kind into the program folder; throws on a file
  // error.
  virtual void MakeRawCopy(int kind, const std::string& source, const std::string& localFile) = 0;
  // The chain statistics list, both statistics sections from RemStats, the
  // legend and the page end; the page is closed.
  virtual void WriteEnd() = 0;
  // Closes the page where it stands (the refresh failed); never throws.
  virtual void Abandon() noexcept = 0;
};

// The statistics list of the Mixmaster program, made from the winning Mixmaster
// page.
class MixStatsListWriter {
 public:
  virtual ~MixStatsListWriter() = default;
  // `scan` is the winning page's table (its format, date line and rows). Gives the
  // temporary file the refresh deletes when it is done, or empty.
  virtual std::string Write(const std::string& localFile, const PageScan& scan) = 0;
};

// The main window's dial-up connection.
class ConnectionDialer {
 public:
  virtual ~ConnectionDialer() = default;
  virtual void DialOrHangUp(bool dial) = 0;
};

// The browser window as the refresh sees it after a run.
class RefreshWindow {
 public:
  virtual ~RefreshWindow() = default;
  virtual bool Visible() const = 0;
  // Hands an address to the window's load inbox.
  virtual void LoadPage(const std::string& address) = 0;
};

}  // namespace zvl
