// tools/mixmaste builds Mixmaster version 2 packets; an independent decoder on OpenSSL peels
// every packet hop by hop and reads what the exit receives.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "support/mix_packet_decoder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zvl::test::MixTestKey;
using zvl::test::PeeledPacket;

const fs::path kMixmasteBin = fs::path(ZVL_BIN_DIR) / "mixmaste";

// Three remailers, made once: RSA key generation is the slow part.
const std::vector<MixTestKey>& Keys() {
  // Built on the first call and kept for the whole test process, so every fixture sees the same
  // keys and ids.
  static const std::vector<MixTestKey> keys = {zvl::test::MakeMixTestKey("alpha"),
                                               zvl::test::MakeMixTestKey("beta"),
                                               zvl::test::MakeMixTestKey("gamma")};
  return keys;
}

// Each test gets a new fixture object, hence a fresh folder with list, ring and message. A test
// adds its own files, calls Run with an answer file, then takes the peeled packets from Packets.
class MixPackets : public ::testing::Test {
 protected:
  MixPackets() {
    // Blank lines count as nothing: alpha is 1, beta 2, gamma 3, the keyless delta 4.
    const auto& k = Keys();
    std::string list = "alpha alpha@remailer.test " + zvl::test::OsslHex(k[0].id) + " 2.0.4 N\n\n" +
                       "beta beta@remailer.test " + zvl::test::OsslHex(k[1].id) +
                       " 2.0.4 MN\n   \n" + "gamma gamma@remailer.test " +
                       zvl::test::OsslHex(k[2].id) + " 2.0.4\n" +
                       "delta delta@remailer.test 0123456789abcdef0123456789abcdef 2.0.4 N\n";
    std::string ring;
    // Only the three generated keys enter the ring; delta stays in the list without one, which
    // makes number 4 the missing-key case.
    for (const auto& key : k)
      ring += key.name + " " + key.address + "\n" +
              zvl::test::MixKeyBlock(key, zvl::test::OsslHex(key.id)) + "\n";
    dir.Write("mix/type2.lis", list);
    dir.Write("mix/pubring.mix", ring);
    dir.Write("message.txt", kMessage);
  }

  // Runs the client on an answer file; the status, and what it wrote on standard output.
  int Run(const std::string& answer, const std::string& options = "") {
    // The answers reach the program on standard input. Standard error is dropped, so the messages
    // that tests look for in output must come on standard output.
    dir.Write("answer.txt", answer);
    std::string cmd = "MIXPATH='" + (dir / "mix").string() + "' '" + kMixmasteBin.string() + "' " +
                      options + " -O '" + (dir / "out").string() + "' <'" +
                      (dir / "answer.txt").string() + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    output.clear();
    char buf[512];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int w = pclose(p);
    return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  }

  std::string Answer(const std::string& destinations, const std::string& headers,
                     const std::string& chain) {
    return destinations + "\r\n\r\n" + headers + "\r\n" + chain + "\r\n" +
           (dir / "message.txt").string() + "\r\n\r\n\r\n\r\n\r\n\r\n";
  }

  // Every packet file the run left, in order: "out" alone or "out.1", "out.2", ...
  std::vector<PeeledPacket> Packets() {
    std::vector<PeeledPacket> out;
    if (fs::exists(dir / "out")) {
      EXPECT_FALSE(fs::exists(dir / "out.1"));
      out.push_back(Peel("out"));
    }
    // The numbering is followed up to the first gap, so a file after a missing number is not seen.
    for (int i = 1; fs::exists(dir / ("out." + std::to_string(i))); ++i)
      out.push_back(Peel("out." + std::to_string(i)));
    return out;
  }

  PeeledPacket Peel(const std::string& name) {
    std::string text = dir.Read(name);
    // A little over the 28800 bytes a queued Mixmaster packet must reach.
    EXPECT_GT(text.size(), 28800u);
    PeeledPacket p = zvl::test::PeelPacket(text, Keys());
    // An EXPECT, as the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(p.error, "") << name;
    return p;
  }

  static int Today() {
    using namespace std::chrono;
    // Whole days since 1970-01-01 in UTC: 49 hours, for example, give day 2.
    return static_cast<int>(duration_cast<hours>(system_clock::now().time_since_epoch()).count() /
                            24);
  }

  inline static const std::string kMessage = "Meet me at noon.\r\nBring the map.\r\n";
  zvl::test::TempDir dir;
  std::string output;
};

TEST_F(MixPackets, FixedChainReachesTheExitWithFieldsAndMessage) {
  ASSERT_EQ(Run(Answer("bob@example.org\r\n carol@example.org",
                       "Subject: hello\r\nReply-To: x@example.org\r\n", "1\r\n3\r\n2\r\n")),
            0)
      << output;
  auto packets = Packets();
  ASSERT_EQ(packets.size(), 1u);
  const PeeledPacket& p = packets[0];
  EXPECT_EQ(p.firstAddress, "alpha@remailer.test");
  // The chain 1, 3, 2 names positions in the list, in travelling order.
  EXPECT_EQ(p.hops, (std::vector<std::string>{"alpha", "gamma", "beta"}));
  EXPECT_EQ(p.type, 1);
  // A day stamp may lie up to four days back but not ahead.
  for (int day : p.days) {
    EXPECT_LE(day, Today());
    EXPECT_GE(day, Today() - 4);
  }
  zvl::test::MixPayload payload;
  ASSERT_TRUE(zvl::test::ReadPayload(p.chunkData, payload));
  EXPECT_EQ(payload.destinations,
            (std::vector<std::string>{"bob@example.org", "carol@example.org"}));
  EXPECT_EQ(payload.headers,
            (std::vector<std::string>{"Subject: hello", "Reply-To: x@example.org"}));
  EXPECT_EQ(payload.message, kMessage);
}

TEST_F(MixPackets, RandomHopsKeepDistanceAndTheExitRules) {
  // Beta is a middleman; only alpha and beta post. DISTANCE 2 keeps three hops apart.
  dir.Write("mix/mixmaste.con", "DISTANCE 2\n");
  // The hops are drawn at random, so several rounds give a wrong choice more chances to show.
  for (int round = 0; round < 4; ++round) {
    // Without this, a run that wrote nothing would pass on the packet of the round before.
    fs::remove(dir / "out");
    ASSERT_EQ(Run(Answer("Post: alt.test,misc.test", "", "0\r\n0\r\n0\r\n")), 0) << output;
    auto packets = Packets();
    ASSERT_EQ(packets.size(), 1u);
    const auto& hops = packets[0].hops;
    ASSERT_EQ(hops.size(), 3u);
    // The exit must be able to post and must not be a middleman, which leaves alpha; beta and
    // gamma fill the other two places in either order.
    EXPECT_EQ(hops[2], "alpha");
    EXPECT_EQ(std::set<std::string>(hops.begin(), hops.end()).size(), 3u);
    zvl::test::MixPayload payload;
    ASSERT_TRUE(zvl::test::ReadPayload(packets[0].chunkData, payload));
    EXPECT_EQ(payload.destinations, std::vector<std::string>{"post: alt.test,misc.test"});
  }
}

TEST_F(MixPackets, ReliabilityListLimitsRandomHops) {
  // Gamma is too slow and alpha too unreliable: every random hop is beta.
  dir.Write("mix/mixmaste.con", "MINREL 90\nMAXLAT 2:00\nDISTANCE 0\nRELLIST stats.htm\n");
  dir.Write("mix/stats.htm",
            "<pre>\nalpha   +++++   0:10  50.00%\n<tr><td>beta</td><td>0:20:00</td><td>99.9%</td>\n"
            "gamma   +++++  12:00  100.00%\n</pre>\n");
  // The limits bind only the random hops: alpha, at 50% against MINREL 90, is still taken where
  // the chain names it as 1. DISTANCE 0 lets beta stand twice in a row.
  ASSERT_EQ(Run(Answer("bob@example.org", "", "0\r\n0\r\n1\r\n")), 0) << output;
  auto packets = Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].hops, (std::vector<std::string>{"beta", "beta", "alpha"}));
}

TEST_F(MixPackets, ALongMessageGoesInChunksWithOneMessageId) {
  std::string message;
  for (int i = 0; message.size() < 25000; ++i) message += "line " + std::to_string(i) + "\r\n";
  dir.Write("message.txt", message);
  std::string longHeader = "X-Long: " + std::string(90, 'h');
  ASSERT_EQ(
      Run(Answer("bob@example.org", "Subject: parts\r\n" + longHeader + "\r\n", "2\r\n1\r\n")), 0)
      << output;
  auto packets = Packets();
  ASSERT_EQ(packets.size(), 3u);
  std::string payload;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].hops, (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(packets[i].type, 2);
    EXPECT_EQ(packets[i].chunk, static_cast<int>(i + 1));
    EXPECT_EQ(packets[i].chunks, 3);
    // The shared message id ties the chunks together, while the later packets must not reuse the
    // packet id of the first.
    EXPECT_EQ(packets[i].messageId, packets[0].messageId);
    if (i > 0) {
      EXPECT_NE(packets[i].exitPacketId, packets[0].exitPacketId);
    }
    payload += packets[i].chunkData;
  }
  // A header line too long for a field is never cut: all header lines go with the message.
  zvl::test::MixPayload read;
  // The fields stand once, ahead of the message, so the chunks are joined in order before they are
  // read.
  ASSERT_TRUE(zvl::test::ReadPayload(payload, read));
  EXPECT_TRUE(read.headers.empty());
  // longHeader has 8 + 90 = 98 bytes. It takes the short Subject line along into the message,
  // where ## and a carriage return open the header lines and an empty line ends them.
  EXPECT_EQ(read.message, "##\rSubject: parts\r\n" + longHeader + "\r\n\r\n" + message);
}

TEST_F(MixPackets, AFileThatCannotBeWrittenLeavesNoPartOfTheMessage) {
  dir.Write("message.txt", std::string(25000, 'm'));
  // 25000 bytes need three packets, so the last name is the blocked one, and the first two must
  // not remain either.
  fs::create_directories(dir / "out.3" / "taken");  // no file can replace a folder
  EXPECT_EQ(Run(Answer("bob@example.org", "", "1\r\n")), 1);
  EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir / "out.1"));
  EXPECT_FALSE(fs::exists(dir / "out.2"));
}

TEST_F(MixPackets, CopiesShareTheExitAndItsPacketId) {
  ASSERT_EQ(Run(Answer("bob@example.org", "", "0\r\n0\r\n"), "-n 3"), 0) << output;
  auto packets = Packets();
  ASSERT_EQ(packets.size(), 3u);
  for (const auto& p : packets) {
    ASSERT_EQ(p.hops.size(), 2u);
    EXPECT_EQ(p.hops[1], packets[0].hops[1]);
    EXPECT_NE(p.hops[1], "beta");  // a middleman is never the exit
    // The same packet id at the same exit lets that remailer recognise the copies as one packet,
    // which is why the exit may not vary between them.
    EXPECT_EQ(p.exitPacketId, packets[0].exitPacketId);
    EXPECT_EQ(p.messageId, packets[0].messageId);
    EXPECT_EQ(p.type, 1);
  }
}

TEST_F(MixPackets, RefusalsWriteNoPacket) {
  std::string chain21;
  // 3 and 1 alternate and both are usable numbers, so the length of 21 is the only ground for
  // refusal.
  for (int i = 0; i < 21; ++i) chain21 += (i % 2 ? "1\r\n" : "3\r\n");
  // expected is a piece of the message looked for in the output. The long address has 75 + 12 = 87
  // bytes, and number 9 lies beyond the four listed remailers.
  struct Case {
    const char* name;
    std::string answer, expected;
  } cases[] = {
      {"unknown number", Answer("bob@example.org", "", "1\r\n9\r\n"),
       "no remailer has the number 9"},
      {"missing key", Answer("bob@example.org", "", "4\r\n"), "is not in the key ring"},
      {"over 20 hops", Answer("bob@example.org", "", chain21), "1 to 20 hops"},
      {"destination over 80 bytes", Answer(std::string(75, 'b') + "@example.org", "", "1\r\n"),
       "longer than 80"},
      {"no chain", Answer("bob@example.org", "", ""), "lacks destinations, a chain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.answer), 1) << c.name;
    EXPECT_NE(output.find(c.expected), std::string::npos) << c.name << ": " << output;
    EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "out.1")) << c.name;
  }
  // A key whose id is not the digest of its bytes.
  const auto& k = Keys();
  std::string ring = dir.Read("mix/pubring.mix");
  // Beta's key bytes stand under alpha's id: the lookup for hop 1 finds a block, and the digest
  // check has to turn it down.
  std::string forged = zvl::test::MixKeyBlock(k[1], zvl::test::OsslHex(k[0].id));
  dir.Write("mix/pubring.mix", forged);
  EXPECT_EQ(Run(Answer("bob@example.org", "", "1\r\n")), 1);
  EXPECT_NE(output.find("does not match its key id"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(MixPackets, CommandLinesOutsideTheFormAreRefused) {
  // Status 2 marks a refused command line, against 1 for a refused answer file; the answers here
  // are valid, so the options alone decide.
  for (const char* options : {"-n 0", "-n 11", "-n x", "-q"})
    EXPECT_EQ(Run(Answer("b@x.org", "", "1\r\n"), options), 2) << options;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
