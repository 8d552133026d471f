// The chain builder: Cypherpunk chains against real remailer keys in a throwaway GnuPG home,
// peeled again with gpg layer by layer; reply blocks, the size question, previews and the
// failures that abandon a build; a Mixmaster chain with random hops through our mixmaste.
#include "chain/chain_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "book/hop_preview_request.h"
#include "chain_fixture.h"
#include "core/util_text.h"
#include "mix_run_fixture.h"
#include "pgp/key_list.h"
#include "pgp/mix_list.h"
#include "platform/files.h"
#include "support/fake_hop_preview_window.h"
#include "support/gnupg_home.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// One GnuPG home holding the key pairs of the remailers alpha, beta and gamma: the chain is
// encrypted to them and the test peels it with their secret keys.
test::GnupgHome& RemailerHome() {
  // Made once per process, because creating three key pairs is slow.
  static std::unique_ptr<test::GnupgHome> home = [] {
    auto h = std::make_unique<test::GnupgHome>();
    for (const char* name : {"alpha", "beta", "gamma"})
      h->MakeKey(std::string("Remailer <") + name + "@ex.org>");
    return h;
  }();
  // Repeated on each call, since another home may have become the current one meanwhile.
  home->Activate();
  return *home;
}

// Writes the calls of its different methods to one list, so a test can check their order as well
// as their texts.
class ProgressLog : public ChainProgress {
 public:
  bool HasStatus() const override { return hasStatus; }
  void SetStatus(const std::string& text) override { events.push_back("status " + text); }
  void BusyPointer() override { events.push_back("pointer"); }
  void Refresh() override { events.push_back("refresh"); }
  bool hasStatus = true;
  std::vector<std::string> events;
};

class ChainBuilder : public ::testing::Test, public test::ChainFixture {
 protected:
  ChainBuilder() : home(RemailerHome()) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The message file lies outside this folder, so whatever WorkFiles lists after a build was
    // left there by the build.
    work = dir.path() / "work";
    fs::create_directory(work);
    auto& s = St();
    s.PData[PD::WorkFolder] = work.string();
    s.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = work.string();
    s.PData[PD::PgpBackEnd] = "1";  // the PGP library layer
    // Comes after the home is active and the back end is chosen, so that the list can hold the
    // remailers' keys.
    LoadKeyList();
    for (int n : {0, 4, 24, 25, 166, 174, 197, 198, 205, 215, 219, 220, 283})
      s.LangText[n] = "L" + std::to_string(n);
    s.book.hopPreview = &preview;
    // Keeps the request and hands out the answers in order; with none left it returns 0, which
    // lets the build go on. The body is read during the call because its file is gone by the end
    // of the build.
    preview.answer = [this](const HopPreviewRequest& r) {
      previews.push_back(r);
      shownBodies.push_back(test::FileText(r.bodyFile));
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    b.messageFile = dir.Write("message.txt", "Hello core\r\n").string();
    b.statusText = " part";
    b.window = &progress;
  }

  void Chain(std::vector<std::string> hops, std::vector<std::string> directives) {
    // Counted before the move, which may leave the vector empty.
    b.hopCount = static_cast<int>(hops.size());
    b.hops = std::move(hops);
    b.directives = std::move(directives);
  }

  // gpg with the remailers' keys opens one "Encrypted: PGP" layer.
  std::string Peel(const std::string& layer) {
    const std::string head = "::\r\nEncrypted: PGP\r\n\r\n";
    EXPECT_EQ(layer.rfind(head + "-----BEGIN PGP MESSAGE-----\r\n", 0), 0u) << layer.substr(0, 80);
    // substr throws when its start lies past the end, so the start is held to the layer's length.
    // A layer that is too short then fails as a gpg error.
    auto r = home.Gpg({"--decrypt"}, layer.substr(std::min(head.size(), layer.size())));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
  }

  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    // Full paths, to be compared directly with the one the builder returns.
    for (const auto& e : fs::directory_iterator(work)) out.push_back(e.path().string());
    return out;
  }

  test::GnupgHome& home;
  fs::path work;
  ChainBuild b;
  ProgressLog progress;
  std::vector<HopPreviewRequest> previews;
  test::FakeHopPreviewWindow preview;
  std::vector<std::string> shownBodies;
  std::vector<int> answers;
};

TEST_F(ChainBuilder, ThreeHopsPeelToEachNextAddressWithTheHeadersInTheLastLayerOnly) {
  Chain({"alpha", "beta", "gamma"},
        {"Anon-To: $next\r\n", "Anon-To: $next\r\n", "Anon-To: $final\r\n"});
  b.destination = "dest@y.org";
  b.headers = "Subject: hi\r\n";
  // Success must leave an earlier error text alone, whereas an abandoned build clears or replaces
  // it.
  b.errorText = "kept";
  const std::string message = b.messageFile;
  const std::string out = BuildRemailerChain(b);
  ASSERT_FALSE(out.empty()) << b.errorText;
  EXPECT_EQ(b.errorText, "kept");
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{out});
  EXPECT_FALSE(fs::exists(message));

  std::string layer = test::FileText(out);
  // Opens alpha's layer, then beta's. In both, $next has become the address of the hop after, and
  // there is no "##" because the message headers belong to the last hop.
  for (const char* next : {"beta@ex.org", "gamma@ex.org"}) {
    SCOPED_TRACE(next);
    const std::string plain = Peel(layer);
    const std::string head = std::string("::\r\nAnon-To: ") + next + "\r\n\r\n";
    ASSERT_EQ(plain.rfind(head, 0), 0u) << plain.substr(0, 80);
    EXPECT_EQ(plain.find("##"), std::string::npos);
    layer = plain.substr(head.size());
  }
  // The third layer is gamma's: $final has become the destination.
  EXPECT_EQ(Peel(layer),
            "::\r\nAnon-To: dest@y.org\r\n\r\n##\r\nSubject: hi\r\n\r\nHello core\r\n");

  // The summary follows the message from first hop to last, although the layers are built from the
  // last hop outwards.
  EXPECT_EQ(b.summary,
            "\tTo: alpha@ex.org (alpha)\r\n\t\tAnon-To: beta@ex.org\r\n\t\t\r\n"
            "\tTo: beta@ex.org (beta)\r\n\t\tAnon-To: gamma@ex.org\r\n\t\t\r\n"
            "\tTo: gamma@ex.org (gamma)\r\n\t\tAnon-To: dest@y.org\r\n\t\t##\r\n\t\tSubject: "
            "hi\r\n\t\t\r\n");
  std::vector<std::string> expected;
  // A stage empties the status, repaints, writes its number and repaints again, so three hops give
  // 12 events.
  for (const char* stage : {"1/3", "2/3", "3/3"})
    for (const std::string& e :
         {std::string("status "), std::string("refresh"),
          "status L215 " + std::string(stage) + "... part", std::string("refresh")})
      expected.push_back(e);
  EXPECT_EQ(progress.events, expected);
  EXPECT_FALSE(b.limits.applied);
}

TEST_F(ChainBuilder, AReplyBlockLeavesHopZeroPlainWithTheBracketedSummaryAndCutMarks) {
  Chain({"alpha", "beta"}, {"Anon-To: $next\r\nEncrypt-Key: pw\r\n", "Anon-To: nym@srv.org\r\n"});
  // With the block number set, the first hop stays unencrypted: alpha's directives open the file
  // in clear and the encrypted layer for beta follows. The last directive names its address
  // outright, so no destination is needed.
  b.blockNumber = 1;
  progress.hasStatus = false;
  const std::string out = BuildRemailerChain(b);
  ASSERT_FALSE(out.empty()) << b.errorText;
  const std::string layer = test::FileText(out);
  const std::string head =
      "::\r\nAnon-To: beta@ex.org\r\nEncrypt-Key: pw\r\n\r\n::\r\nEncrypted: PGP\r\n";
  EXPECT_EQ(layer.rfind(head, 0), 0u) << layer.substr(0, 100);
  // Eight characters: CR LF, the two asterisks of the cut mark, and two more CR LF.
  EXPECT_EQ(layer.substr(layer.size() - 8), "\r\n**\r\n\r\n");
  EXPECT_EQ(b.summary.rfind("\tTo: [L283 alpha@ex.org (alpha)]\r\n\t\tAnon-To: beta@ex.org\r\n", 0),
            0u)
      << b.summary;
  EXPECT_TRUE(progress.events.empty());  // a window without a status label is shown nothing
}

// A setting, the user's answer and the outcome: whether the question appears and whether a chain
// file comes back.
struct SizeRow {
  const char* name;
  const char* setting;  // Cnf(2,5)
  int answer;           // to the size question
  bool asked, built;
};
// gtest finds this overload through the namespace of the row and prints the name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const SizeRow& row, std::ostream* os) { *os << row.name; }

class SizeQuestion : public ChainBuilder, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(SizeQuestion, IsAskedOnlyWhenTheSettingIsOne) {
  const SizeRow& row = GetParam();
  // So low a limit that even the one-line message exceeds it once encrypted.
  St().RString[0] = test::CapLine("alpha", "cpunk pgp latent klen1");  // 1024 bytes
  St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings] = row.setting;
  ui.msgBoxAnswers = {row.answer};
  Chain({"alpha"}, {"Anon-To: $final\r\n"});
  b.destination = "dest@y.org";
  b.errorText = "old";
  const std::string out = BuildRemailerChain(b);
  EXPECT_EQ(ui.Count("MsgBox"), row.asked ? 1 : 0);
  EXPECT_EQ(!out.empty(), row.built);
  if (row.asked) {
    const auto& q = ui.asked[0];
    EXPECT_EQ(q.title, "L168");
    // The question names the remailer and gives its limit in bytes, 1 KB as 1024.
    EXPECT_EQ(q.text.rfind("L174 alpha\r\rL198: ", 0), 0u) << q.text;
    EXPECT_NE(q.text.find("\rL220: 1024"), std::string::npos) << q.text;
  }
  // Cancel is the user's choice and not an error, so the old error text is cleared and the
  // unfinished chain removed.
  if (!row.built) {
    EXPECT_EQ(b.errorText, "");
    EXPECT_TRUE(WorkFiles().empty());
  }
}

// The last two rows carry Cancel, so a question asked there after all would also stop the build.
// The row names become part of the test names, which gtest limits to letters, digits and
// underscores and requires to differ.
INSTANTIATE_TEST_SUITE_P(Rows, SizeQuestion,
                         ::testing::Values(SizeRow{"asked_and_cancelled", "1", mb::Cancel, true,
                                                   false},
                                           SizeRow{"asked_and_accepted", "1", mb::OK, true, true},
                                           SizeRow{"setting_off", "0", mb::Cancel, false, true},
                                           SizeRow{"setting_two", "2", mb::Cancel, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChainBuilder, FinishInTheFirstOfFivePreviewsShowsNoMore) {
  Chain({"alpha", "beta", "gamma", "alpha", "beta"},
        {"Anon-To: $next\r\n", "Anon-To: $next\r\n", "Anon-To: $next\r\n", "Anon-To: $next\r\n",
         "Anon-To: $final\r\n"});
  b.destination = "dest@y.org";
  b.preview = true;
  // 1 stands for Finish: the build runs to its end but turns the preview flag off, so the four
  // later stages show nothing.
  answers = {1};
  const std::string out = BuildRemailerChain(b);
  ASSERT_FALSE(out.empty()) << b.errorText;
  EXPECT_FALSE(b.preview);
  ASSERT_EQ(previews.size(), 1u);
  // Stage 1 of 5 is the last hop, the second beta, because the innermost layer is built first.
  // That is why its body already holds the final destination.
  const HopPreviewRequest& r = previews[0];
  EXPECT_EQ(r.stageTitle, "L197 1/5");
  EXPECT_EQ(r.statusText, "1/5    part");
  EXPECT_EQ(r.hopText, "beta\r\n");
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.headerText, "To: beta@ex.org (beta)\r\n");
  EXPECT_EQ(shownBodies[0],
            "::\r\nAnon-To: dest@y.org\r\n\r\nHello core\r\n");  // the layer before encryption
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{out});         // no kept plain layer is left
  // The first stage logs four events before its preview, at 0 to 3. The two after them are the
  // busy pointer and a repaint once the window has closed.
  auto tail = std::vector<std::string>(progress.events.begin() + 4, progress.events.begin() + 6);
  EXPECT_EQ(tail, (std::vector<std::string>{"pointer", "refresh"}));
}

TEST_F(ChainBuilder, AbandonedBuildsLeaveNoFile) {
  struct Row {
    const char* name;
    std::vector<std::string> hops;
    int answer;             // preview answer; 0: no preview
    std::string errorText;  // afterwards
    int boxes;              // message boxes shown
  };
  // Cancel (2) and a closed window (-1) leave the error text empty and show no box. An unknown
  // remailer shows a box and also ends with an empty text. A "random" or "auto" that was never
  // replaced by a real remailer shows no box but is named in the error text.
  const Row rows[] = {
      {"preview_cancelled_at_the_second_stage", {"alpha", "beta"}, 2, "", 0},
      {"preview_window_closed", {"alpha", "beta"}, -1, "", 0},
      {"unknown_remailer_fails_its_check", {"alpha", "nosuch"}, 0, "", 1},
      {"random_hop_has_no_address", {"alpha", "random"}, 0, "random L165", 0},
      {"auto_hop_left_over", {"auto", "beta"}, 0, "auto L165", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui.asked.clear();
    previews.clear();
    // A build changes its own record, the preview flag for one, so a row starts from a new one.
    // The message is written again because the build before deleted it.
    b = ChainBuild{};
    b.messageFile = dir.Write("message.txt", "Hello core\r\n").string();
    b.window = &progress;
    Chain(row.hops, {"Anon-To: $next\r\n", "Anon-To: $final\r\n"});
    b.destination = "dest@y.org";
    b.preview = row.answer != 0;
    // The first stage is let through and the second gets the row's answer. Without a preview both
    // stay unused.
    answers = {0, row.answer};
    b.errorText = "old";
    EXPECT_EQ(BuildRemailerChain(b), "");
    EXPECT_EQ(b.errorText, row.errorText);
    EXPECT_EQ(ui.Count("MsgBox"), row.boxes);
    EXPECT_TRUE(WorkFiles().empty());
    EXPECT_FALSE(fs::exists(b.messageFile));
  }
}

TEST_F(ChainBuilder, NoHopsGiveTheMessageItself) {
  // Set beforehand to show that the flag is reset even when there is no hop to check. Nothing is
  // encrypted here, so the message file has to survive, unlike in the other builds.
  b.limits.applied = true;
  const std::string out = BuildRemailerChain(b);
  EXPECT_EQ(out, b.messageFile);
  EXPECT_EQ(test::FileText(out), "Hello core\r\n");
  EXPECT_FALSE(b.limits.applied);
}

// ---- Mixmaster ----

class MixChain : public ::testing::Test, public test::MixRunSetup {
 protected:
  MixChain() {
    auto& s = St();
    s.RemStats[1][0] = "Last update: Tue 2 Jan 2024";
    s.Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
    // Two more remailers, listed before alpha, for the random hops around it.
    static const test::MixTestKey keys[] = {test::MakeMixTestKey("beta"),
                                            test::MakeMixTestKey("gamma")};
    // The ring starts with the fixture's file, so that alpha's key is still there when the ring is
    // written back.
    std::string list, ring = test::FileText((mix / "pubring.mix").string());
    for (const auto& k : keys) {
      list += k.name + " " + k.address + " " + test::OsslHex(k.id) + " 2.0.4\r\n";
      ring += test::MixKeyBlock(k, test::OsslHex(k.id));
    }
    // The old list is read before Write replaces it. alpha now stands third, which gives it the
    // number 3 in the chain text.
    fx.dir.Write("Mix/type2.lis", list + test::FileText((mix / "type2.lis").string()));
    fx.dir.Write("Mix/pubring.mix", ring);
    // A list cached earlier would lack the two remailers just added.
    DropMixListCache();
    for (int n : {165, 176, 190, 197, 205, 219}) s.LangText[n] = "T" + std::to_string(n);
    b.messageFile = message;
    b.chainType = 1;
    b.hopCount = 3;
    // Both spellings must be taken as a random hop.
    b.hops = {"random", "alpha", "Random"};
    b.directives = {"", "", "Subject: not used\r\n"};
    b.destination = "bob@example.org";
    b.headers = "Subject: s\r\n";
  }
  ChainBuild b;
};

TEST_F(MixChain, RandomHopsCountZeroAndTheClientWritesRealPackets) {
  MixChainPlan plan;
  // Planned on a copy, so that the build below starts from an untouched record.
  ChainBuild copy = b;
  ASSERT_TRUE(PlanMixmasterChain(copy, plan)) << (fx.ui.asked.empty() ? "" : fx.ui.asked[0].text);
  // A random hop becomes 0, while alpha gets its place in the list, after beta and gamma.
  EXPECT_EQ(plan.chainText, "0\r\n3\r\n0\r\n");
  EXPECT_EQ(plan.hopList, "random\r\nalpha\r\nRandom\r\n");
  EXPECT_EQ(plan.checked.directives, "");  // the middle hop, checked with no directives

  test::FakeHopPreviewWindow window;
  St().book.hopPreview = &window;
  const std::vector<HopPreviewRequest>& shown = window.shown;
  b.preview = true;
  const std::string base = BuildRemailerChain(b);
  ASSERT_FALSE(base.empty()) << b.errorText << test::FileText(St().pgp.DosErrorFile);
  EXPECT_FALSE(fs::exists(message));
  // One preview for three hops: the client wraps the whole chain in a single run, so there are no
  // stages and the title carries no count.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].stageTitle, "T197 T205");
  EXPECT_EQ(shown[0].kind, 1);
  EXPECT_EQ(shown[0].hopText, plan.hopList);
  EXPECT_EQ(shown[0].headerText, "To: bob@example.org\r\nSubject: s\r\n");
  const std::string packet = test::FileText(base);
  EXPECT_EQ(packet.rfind("To: ", 0), 0u) << packet.substr(0, 60);
  EXPECT_EQ(packet.find("To: alpha@"), std::string::npos);  // a random hop comes first
  EXPECT_NE(packet.find("-----BEGIN REMAILER MESSAGE-----"), std::string::npos);
}

TEST_F(MixChain, AHopOutsideTheMixmasterListAbandonsTheBuild) {
  b.hops[1] = "nosuch";
  b.errorText = "old";
  // Ends like an unknown Cypherpunk hop: the old error text is cleared, and neither the message
  // nor a work file is left behind.
  EXPECT_EQ(BuildRemailerChain(b), "");
  EXPECT_EQ(b.errorText, "");
  EXPECT_FALSE(fs::exists(message));
  EXPECT_TRUE(WorkFiles().empty());
}

}  // namespace
}  // namespace zvl
