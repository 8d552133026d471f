#pragma once
#include <string>
#include <vector>

namespace zvl {

// Remailer kinds as callers pass them: Cypherpunk (Type I), Mixmaster (Type II), or any (-1).
namespace rk {
constexpr int Cypherpunk = 0, Mixmaster = 1, Any = -1;
}

// Everything the directory knows about one remailer.
struct RemailerInfo {
  std::string name;     // lower-case
  std::string address;  // as written in the source that matched
  std::string caps;     // capability words with a blank before and after each (" cpunk ", " mix ")
  std::string latencyHistory, latency, uptimeHistory, uptime;  // cut from the statistics row
  std::string listLine;  // the RString element that matched, untouched
  std::string statsRow;  // the RemStats row that matched, untouched
};

// Splits one capability line ("$remailer{" name "} = " address-in-angle-brackets caps ";").
// A line that is not one, or whose brackets are missing or reversed, gives three empty texts.
void ParseRemailerListLine(const std::string& line, std::string& name, std::string& address,
                           std::string& caps);

// Looks a remailer up by name, or by address when `search` holds "@", in the Mixmaster list
// (unless kind is Cypherpunk), the capability lines of RString and the statistics of RemStats.
// `search` is trimmed in the caller's variable. After a miss `out` holds only the normalised
// search term (in name or address). A Mixmaster lookup succeeds only through the Mixmaster
// list; a matching " mix " capability line still fills `out`.
bool FindRemailer(std::string& search, int kind, RemailerInfo& out);

// FindRemailer over the capability lines of RString as they were when the snapshot was made,
// parsed once. For callers that look up hundreds of remailers in a row while the directory
// cannot change (chain resolution); the Mixmaster list and the statistics are read as usual.
class RemailerDirectorySnapshot {
 public:
  struct Line {
    std::string element, name, address, caps;
  };
  RemailerDirectorySnapshot();
  bool Find(std::string& search, int kind, RemailerInfo& out) const;

 private:
  std::vector<Line> lines_;
};

}  // namespace zvl
