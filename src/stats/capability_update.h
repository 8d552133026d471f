#pragma once
// The capability list and machine information update of a statistics refresh:
// capability lines of a page add or replace RString entries (with notices), the
// machine and chain groups become PData(42), and every 21 days remailers no
// page listed are offered for removal. Everything is done on working copies
// that become the tables only when their page was read to its end (AfterPage),
// so a page that breaks off leaves the tables as they were.
#include <array>
#include <string>

namespace zvl {

class PageLines;

// What one refresh remembers across its pages.
struct CapabilityRun {
  bool okToAll = false;  // "OK To &All": no more notices in this refresh
  bool noToAll = false;  // "No To &All": no more removal questions
  // Every accepted name framed by CR LF; it starts with CR LF so that a lookup
  // of CR LF + name + CR LF matches whole names only.
  std::string seenNames = "\r\n";
  bool capsTaken = false;
  bool groupsTaken = false;  // PData(42) was taken from an earlier page
  bool cpunkKeyOffer = false, mixKeyOffer = false;
};

// The capability update's view of one page from source 0 of its list.
class CapabilityPage {
 public:
  // `authenticated`: the page came over HTTPS or from a local file. Over plain
  // HTTP or finger an address change is stored only when the user confirms it.
  CapabilityPage(CapabilityRun& run, bool authenticated);

  // Whether the scan hands this page's "$remailer" lines over (kind 0
  // Cypherpunk, 1 Mixmaster).
  bool TakesCapabilities(int kind) const;
  bool TakesGroups() const { return !run_.groupsTaken; }

  void CapabilityStep(const std::string& line);
  // Collects a group from its header on; `next` receives the first line after
  // the group (trimmed). False when the page ended, with no line left to hand
  // back.
  bool GroupStep(const std::string& header, PageLines& page, std::string& next);
  // After the whole page was read: the removal pass when due, then the working
  // copies become RString, PData(42) and KeepDate(17).
  void AfterPage();

  bool capsSeen = false;
  std::array<std::string, 301> list;  // the working copy of RString

 private:
  bool NoticesAllowed() const;
  // Shows a capability notice; true when it was answered with "&OK".
  bool Notice(const std::string& message);
  void Store(std::size_t i, const std::string& name, const std::string& address,
             const std::string& caps);
  void RemovalPass();

  CapabilityRun& run_;
  bool authenticated_;
  std::string groupText_;
};

// A capability line in the form the refresh stores.
std::string CapabilityLine(const std::string& name, const std::string& address,
                           const std::string& caps);

}  // namespace zvl
