/*
 * Checks the browser's plain logic without a window or a network: the history list, link
 * resolving, the splitting of addresses and the colour numbers. The history keeps its newest entry
 * at index 0, with HistoryPos as the place of the current one. The address and colour functions
 * are compared with worked inputs and results.
 */
#include <gtest/gtest.h>

#include "stats/browse_history.h"
#include "stats/colour_map.h"
#include "stats/fetch_address.h"

namespace zvl {
namespace {

TEST(BrowseHistory, KeepsFortyOneEntriesAndDropsTheNewerOnesAfterBack) {
  BrowseHistory h;
  EXPECT_EQ(h.Back(), "");  // empty: nothing to move to
  EXPECT_EQ(h.Forward(), "");
  for (int i = 0; i < 45; ++i) h.Add("p" + std::to_string(i));
  EXPECT_EQ(h.HistoryPos, 0);
  EXPECT_EQ(h.History[0], "p44");
  EXPECT_EQ(h.History[40], "p4");  // the oldest four fell off
  EXPECT_EQ(h.Forward(), "");      // at the newest
  for (int i = 0; i < 40; ++i) h.Back();
  EXPECT_EQ(h.HistoryPos, 40);
  EXPECT_EQ(h.Back(), "");  // at the oldest
  EXPECT_EQ(h.HistoryPos, 40);

  h.HistoryPos = 2;  // two steps back from p44
  h.Add("p42");      // the current entry again: nothing changes
  EXPECT_EQ(h.HistoryPos, 2);
  h.Add("new");
  EXPECT_EQ(h.HistoryPos, 0);
  EXPECT_EQ(h.History[0], "new");
  EXPECT_EQ(h.History[1], "p42");  // p43 and p44 were newer: dropped
  // 41 entries less the two dropped plus the new one make 40, so p4 moves up to 39 and the last
  // place is empty.
  EXPECT_EQ(h.History[40], "");
}

struct LinkCase {
  const char* name;
  const char* link;
  const char* base;
  const char* resolved;
};

// GoogleTest finds PrintTo by argument-dependent lookup and shows the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ResolveLinkTable : public testing::TestWithParam<LinkCase> {};

TEST_P(ResolveLinkTable, Resolves) {
  EXPECT_EQ(ResolveLink(GetParam().link, GetParam().base), GetParam().resolved);
}

// The last argument names the tests after `name`, which must therefore be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Links, ResolveLinkTable,
    testing::Values(
        LinkCase{"ParentStaysInTheFolder", "../c.htm", "http://h/a/b.htm", "http://h/a/c.htm"},
        LinkCase{"AnchorOnTheSamePage", "#x", "http://h/a/b.htm#top", "http://h/a/b.htm#x"},
        LinkCase{"RelativeOnLocalStats", "x.htm", "/app/Stats/Stats.htm", "/app/Stats/x.htm"},
        LinkCase{"HttpsIsAbsolute", "https://h/k.txt", "/app/Stats/Stats.htm", "https://h/k.txt"},
        LinkCase{"MailtoIsAbsolute", "mailto:a@b.c", "http://h/", "mailto:a@b.c"},
        LinkCase{"BaseWithoutFolder", "c.htm", "page.htm", "../c.htm"}),
    [](const auto& info) { return std::string(info.param.name); });

// A colon alone makes no scheme: what follows host.org is a port, and a single letter before the
// colon does not count either. The scheme found is handed back in lower case.
TEST(UrlScheme, TellsSchemesFromHostsWithPorts) {
  std::string scheme;
  EXPECT_TRUE(HasUrlScheme("MailTo:x@y", &scheme));
  EXPECT_EQ(scheme, "mailto");
  EXPECT_FALSE(HasUrlScheme("host.org:80/x"));
  EXPECT_FALSE(HasUrlScheme("c:/x"));
  EXPECT_FALSE(HasUrlScheme("u@host"));
}

TEST(ParseHostPort, SplitsHostPortAndPath) {
  struct Row {
    const char* address;
    const char* result;
    const char* host;
    int port;
  } rows[] = {
      {"http://h.org/a/b.htm", "http://h.org/a/b.htm", "h.org", 0},
      {"HTTP://h.org:8080/x", "http://h.org/x", "h.org", 8080},
      {"https://h.org", "https://h.org", "h.org", 0},
      {" http:\\\\h.org:x\\p ", "http://h.org/p", "h.org", 0},  // a port that is no number
      {"http://", "", "", 0},
      {"ftp://h.org/", "", "", 0},
  };
  for (const auto& r : rows) {
    std::string host;
    // No row expects -1, so a port of 0 shows that the function wrote it, both for an address
    // without a usable port and for one it rejects.
    int port = -1;
    EXPECT_EQ(ParseHostPort(r.address, host, port), r.result) << r.address;
    EXPECT_EQ(host, r.host) << r.address;
    EXPECT_EQ(port, r.port) << r.address;
  }
  EXPECT_EQ(NormalizeHttpAddress("HTTP:\\\\h.org\\a"), "http://h.org/a");
  EXPECT_EQ(NormalizeHttpAddress("http:/h.org"), "http://h.org");
  EXPECT_EQ(FolderRetryAddress("http://h/dir"), "http://h/dir/");
  EXPECT_EQ(FolderRetryAddress("http://h/a.htm"), "");
  EXPECT_EQ(FolderRetryAddress("http://h/dir/"), "");
  EXPECT_EQ(FolderRetryAddress("http://h"), "");
}

TEST(ColourMap, SystemColoursByLowByteAndRgbOtherwise) {
  EXPECT_EQ(SystemColourOf(kButtonTextColour), SystemColour::ButtonText);
  EXPECT_EQ(SystemColourOf(kButtonFaceColour), SystemColour::ButtonFace);
  EXPECT_EQ(SystemColourOf(0x0000FF), SystemColour::None);
  EXPECT_EQ(RgbOf(0x0000FF), (Rgb{255, 0, 0}));  // 0x00BBGGRR: red in the low byte
  EXPECT_EQ(RgbOf(0xFF8000), (Rgb{0, 128, 255}));
  EXPECT_EQ(ColourNumber(Rgb{0, 128, 255}), 0xFF8000);
  EXPECT_EQ(ColourNumberOf("-2147483630"), kButtonTextColour);
  // 2147483666 minus 2^32 is -2147483630, so both spellings give the same signed 32-bit number.
  EXPECT_EQ(ColourNumberOf("2147483666"), kButtonTextColour);  // written unsigned
  EXPECT_EQ(ColourNumberOf("&H8000000F"), kButtonFaceColour);
  EXPECT_EQ(ColourNumberOf(" 255"), 255);
}

}  // namespace
}  // namespace zvl
