#pragma once
// The local statistics page "Stats/Stats.htm" that the browser window shows after a refresh:
// the configured sources as links, the chain statistics addresses, the Cypherpunk and
// Mixmaster rows of RemStats with the capability letters of each remailer, and the legend.
// Beside it the raw copies "CPunk" and "Mix" of the winning pages.
//
// The page is built in memory as the refresh goes and replaces the old page as a whole at the
// end, so a refresh that breaks off leaves the previous page as it was. Every text that comes
// from a fetched page or a setting is HTML-escaped: a hostile statistics page cannot put
// markup or links into the local page.
#include <array>
#include <string>
#include <vector>

#include "stats/refresh_seams.h"

namespace zvl {

class StatsPage : public StatsPageWriter {
 public:
  void WriteHead() override;
  void WriteSourceList(int kind, const std::vector<std::string>& sources) override;
  void MakeRawCopy(int kind, const std::string& source, const std::string& localFile) override;
  void WriteEnd() override;
  void Abandon() noexcept override;

 private:
  void KindSection(int kind);

  std::string page_;
  bool open_ = false;
  std::array<std::string, 2> winner_, rawName_;
};

// The text with "&", "<", ">" and the double quote written as character references.
std::string HtmlEscape(const std::string& text);
// One address as a list line of the page: a link for "http:" addresses, else the text with
// every backslash doubled.
std::string PageLinkLine(const std::string& address);
// The 51 lines of the page's legend, each ending with CR LF.
std::string PageLegend();

}  // namespace zvl
