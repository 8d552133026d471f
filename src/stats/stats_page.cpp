/*
 * Builds the local statistics page as one string in page_ and puts it on disk in a single step.
 * WriteHead opens the page and forgets the winners of the run before, WriteSourceList adds the
 * links, and WriteEnd adds the tables and the legend, saves and closes. MakeRawCopy writes its
 * file at once and records source and name in winner_ and rawName_, which the tables read, so it
 * has to run between WriteHead and WriteEnd. While open_ is false, WriteSourceList and WriteEnd do
 * nothing.
 */
#include "stats/stats_page.h"

#include <filesystem>
#include <stdexcept>

#include "chain/hop_text.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "core/util_date.h"
#include "core/window_commands.h"
#include "pgp/remailer_directory.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr long kMaxChainIndex = 30;
constexpr std::size_t kMaxPageRows = 300;
// Indexed by kind, which the methods do not check: it must be 0 or 1. The long names double as
// anchors in the page, the short ones as file names of the raw copies.
const char* const kLongName[2] = {"Cypherpunk", "Mixmaster"};
const char* const kShortName[2] = {"CPunk", "Mix"};

// These lines go into the page's PRE block unescaped, so a new one must not hold "&" or "<".
const char* const kLegend[] = {
    "The stats table shows the 12-day performance history of each remailer.",
    "Pings (test messages) are sent to each remailer and response time is",
    "measured.",
    "",
    "Latent-Hist shows the average default response time for each day:",
    "    0   less than 20 minutes",
    "    1   less than 1 hour",
    "    ...",
    "    9   less than 9 hours",
    "    A   less than 12 hours",
    "    B   less than 18 hours",
    "    C   less than 24 hours",
    "    ...",
    "    G   less than 48 hours",
    "    H   more than 48 hours",
    "    ?   No responses received / No data",
    "",
    "Latent shows the average default response time in HH:MM format.",
    "",
    "Uptime-Hist shows the Uptime percentage (responses received divided by",
    "pings sent) for each day:",
    "    +  100% (Responses were received for all pings sent)",
    "    9  90-99.9% (About 9 responses were received for every 10 pings)",
    "    ...",
    "    1  10-19.9%",
    "    0  0-9.9%",
    "    ?  No pings sent / No data",
    "",
    "Uptime shows the average Uptime percentage for 12 days.",
    "",
    "Options shows an abbreviated form of the remailer's capability string:",
    "    D       middle (Remailer is middleman and chains to other remailers)",
    "    P       post (Supports news posting (Anon-Post-To or Post)",
    "    M/R/2   mix/remix/remix2 (Supported Mixmaster features)",
    "    H       hybrid (Supports CPunk directives in Mix messages)",
    "    G/2     repgp/repgp2",
    "    O       pgponly (Requires Cypherpunk messages to be PGP encrypted)",
    "    X       ext (Supports extended directive features)",
    "    A       max (Supports Max-Size, Max-Count, and Max-Date directives)",
    "    T       test (Supports the Test-To directive)",
    "    L       latent (Supports the Latent-Time directive)",
    "    e/E     ek/ekx (Supports Encrypt-Key/-3DES,-CAST directives)",
    "    U       esub (Supports the Encrypt-Subject directive)",
    "    I       inflt (Supports the Inflate directive)",
    "    N       rhop (Supports the Rand-Hop directive)",
    "    #       klen - The digit indicates the maximum message size:",
    "                9   Max is greater than 900K ",
    "                8   Max is less than 900K",
    "                ...",
    "                1   Max is less than 200K",
    "                0   Max is less than 100K",
};

// The fifth character must be the colon, and the case of the letters does not matter. An https
// address therefore does not match and is listed as plain text.
bool IsHttp(const std::string& address) { return Lower(address.substr(0, 5)) == "http:"; }

std::string DoubledBackslashes(const std::string& text) { return ReplaceAll(text, "\\", "\\\\"); }

// The raw copies land beside the page, which links to them by bare file name.
fs::path StatsFolder() { return fs::path(StatsPagePath()).parent_path(); }

// The statistics row with the capability letters of its remailer, when the directory knows it.
std::string RowLine(int kind, const std::string& row) {
  std::string name = LeftOf(row, " ");
  RemailerInfo info;
  if (!name.empty() && FindRemailer(name, kind, info))
    return row + "  " + CapabilityLetters(info.caps);
  return row;
}

}  // namespace

// One pass over the input, so the "&" that begins a reference is not escaped again. The double
// quote is covered because addresses and file names are placed inside quoted HREF values.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string PageLinkLine(const std::string& address) {
  if (IsHttp(address)) {
    std::string a = HtmlEscape(address);
    return "<LI><A HREF=\"" + a + "\">" + a + "</A><BR>";
  }
  return "<LI>" + HtmlEscape(DoubledBackslashes(address)) + "<BR>";
}

std::string PageLegend() {
  std::string text;
  for (const char* line : kLegend) text += std::string(line) + kCrLf;
  return text;
}

void StatsPage::WriteHead() {
  std::string date;
  FormatDatePattern(SafeNow(), "ddd, dd mmm yyyy  hh:nn", SystemDateNames(), date);
  page_ = std::string("<HTML><BODY>") + kCrLf +
          "<CENTER><A NAME=\"Top\"><BIG>Zorvel v2</BIG></A><BR>" + date + " </CENTER>" + kCrLf +
          "<P><PRE></PRE>" + kCrLf;
  open_ = true;
  // Without this, a kind that gets no raw copy in this run would show the source of the run
  // before.
  winner_ = {};
  rawName_ = {};
}

void StatsPage::WriteSourceList(int kind, const std::vector<std::string>& sources) {
  if (!open_ || sources.empty()) return;
  const std::string ln = kLongName[kind];
  // The heading leads to the anchor that KindSection writes under the same long name.
  page_ += "<B><A HREF=\"#" + ln + "\">" + ln + " Stats</A></B><BR><UL>" + kCrLf;
  for (const auto& s : sources) page_ += PageLinkLine(s) + kCrLf;
  page_ += std::string("</UL>") + kCrLf + "<P>" + kCrLf;
}

void StatsPage::MakeRawCopy(int kind, const std::string& source, const std::string& localFile) {
  const fs::path folder = StatsFolder();
  const std::string shortName = kShortName[kind];
  std::error_code ec;
  // Both possible old copies go first, as the new one may have the other extension: after Mix.txt,
  // a winner stored as .htm would otherwise leave two copies side by side. A missing file is no
  // error here.
  fs::remove(folder / (shortName + ".txt"), ec);
  fs::remove(folder / (shortName + ".htm"), ec);
  const std::string fileName = fs::path(localFile).filename().string();
  const auto dot = fileName.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1);
  // A document without an extension gets a copy without one (the name does not end in ".").
  const std::string rawName = extension.empty() ? shortName : shortName + "." + extension;
  std::string bytes, error;
  if (!ReadFileBytes(localFile, bytes)) throw std::runtime_error("cannot read " + localFile);
  if (!WriteFileAtomic(folder / rawName, bytes, &error))
    throw std::runtime_error("cannot write " + (folder / rawName).string() + ": " + error);
  // Reached only when the copy is on disk, so a throw above records no name for a file that was
  // not written.
  winner_[static_cast<std::size_t>(kind)] = source;
  rawName_[static_cast<std::size_t>(kind)] = rawName;
}

void StatsPage::KindSection(int kind) {
  const auto k = static_cast<std::size_t>(kind);
  const std::string ln = kLongName[kind];
  const std::string& w = winner_[k];
  page_ += std::string("<HR>") + kCrLf;
  page_ += "<A NAME=\"" + ln + "\"></A><B><A HREF=\"" + HtmlEscape(rawName_[k]) + "\">Active " +
           ln + " Stats</A></B><BR>" + kCrLf;
  if (IsHttp(w))
    page_ +=
        "<SMALL>[<A HREF=\"" + HtmlEscape(w) + "\">" + HtmlEscape(w) + "</A>]</SMALL><BR>" + kCrLf;
  else
    page_ += "<SMALL>[" + HtmlEscape(DoubledBackslashes(w)) + "]</SMALL><BR>" + kCrLf;
  page_ += std::string("<PRE>") + kCrLf;
  // Row 0 is printed above the column heads, so RemStats must hold at least that row for each
  // kind; the remailer rows start at 1.
  const auto& rows = St().RemStats[k];
  page_ += HtmlEscape(rows[0]) + kCrLf;
  page_ += ln + "   Latent-Hist   Latent  Uptime-Hist   Uptime  Options" + kCrLf;
  page_ += std::string(68, '-') + kCrLf;
  // Stops at the first empty row, at the end of the rows or after row 300, whichever comes first:
  // 40 filled rows and then an empty one give 40 lines. Escaping comes after RowLine, so the
  // capability letters pass through it too.
  for (std::size_t i = 1; i <= kMaxPageRows && i < rows.size() && !rows[i].empty(); ++i)
    page_ += HtmlEscape(RowLine(kind, rows[i])) + kCrLf;
  page_ += std::string("</PRE><P>") + kCrLf;
  page_ +=
      std::string("<CENTER><A HREF=\"#Legend\">Legend</A> - <A HREF=\"#Top\">Back To Top</A>") +
      "</CENTER><P>" + kCrLf;
}

void StatsPage::WriteEnd() {
  if (!open_) return;
  std::string chain = St().Cnf[CnfSec::Stats][CnfStats::CpunkChainPages];
  std::vector<std::string> addresses;
  // The result is the last index, not a count: 2 means three addresses, and below 0 there are none
  // and the heading is left out.
  long last = SplitLines(chain, addresses, kMaxChainIndex, false);
  if (last >= 0) {
    page_ += std::string("<B><U>Cypherpunk Chain Stats</U></B><BR><UL>") + kCrLf;
    for (long i = 0; i <= last; ++i)
      page_ += PageLinkLine(addresses[static_cast<std::size_t>(i)]) + kCrLf;
    page_ += std::string("</UL>") + kCrLf + "<P><P>" + kCrLf;
  }
  KindSection(0);
  KindSection(1);
  page_ += std::string("<BR><P><A NAME=\"Legend\"></A><B><U>Legend</U></B><BR><PRE>") + kCrLf;
  page_ += PageLegend();
  page_ += std::string("</PRE><P><CENTER><A HREF=\"#Top\">Back To Top</A></CENTER><P>") + kCrLf;
  page_ += std::string("</BODY></HTML>") + kCrLf;
  // The page is closed and its text released whether or not the write succeeds, and the throw
  // comes last, so an error leaves no half-open page behind.
  open_ = false;
  std::string error;
  const bool written = WriteFileAtomic(StatsPagePath(), page_, &error);
  page_.clear();
  if (!written) throw std::runtime_error("cannot write " + StatsPagePath() + ": " + error);
}

// The saved page stays as it was, since WriteEnd alone writes it. Raw copies already made remain
// too, and winner_ and rawName_ are cleared by the next WriteHead.
void StatsPage::Abandon() noexcept {
  page_.clear();
  open_ = false;
}

}  // namespace zvl
