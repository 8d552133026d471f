// The Mixmaster set-up check with our mixmaste in a temporary Mix folder, run through our
// zvl2dos helper as the program runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/main_window.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "pgp/mix_setup_check.h"
#include "support/lang_markers.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

using test::T;

// The ring holds one key, and its id AAAA is alpha's. A list naming alpha with AAAA is therefore
// complete, while a line such as beta's with BBBB makes the check find a missing key.
const char kKeyRing[] =
    "alpha alpha@x.org AAAA\r\n\r\n-----Begin Mix Key-----\r\nAAAA\r\nka\r\n-----End Mix "
    "Key-----\r\n\r\n";

// A test writes the files it wants, removes or changes some, and calls Run. The outcome is then
// read from the returned text, from warned, from the dialogs recorded in fx.ui and from the
// capability lines in RString.
class MixCheck : public ::testing::Test {
 protected:
  test::StateFixture fx;
  fs::path prog, conf;

  void SetUp() override {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    LoadMainWindowModel();
    // The helper and the client are real programs: let them run while the wait pumps.
    fx.pump.onPump = [this] {
      // Each pump moves the fixture's clock by 10 ms while about half a millisecond really passes.
      // Ten seconds on that clock are 1000 pumps, or roughly half a second of real time. The sleep
      // is still needed, as it gives the child processes time to run.
      fx.clock.AdvanceMs(10);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    };
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "zvl2dos", fx.dir / "zvl2dos");
    fs::create_directories(fx.dir / "work");
    St().PData[PD::WorkFolder] = (fx.dir / "work").string();
    // Client and configuration have separate folders, so a test can tell in which of the two a
    // file was looked for or made.
    prog = fx.dir / "Mix";
    conf = fx.dir / "MixConf";
    fs::create_directories(prog);
    fs::create_directories(conf);
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "mixmaste", prog / "mixmaste");
    // Cell 15 is the client's folder and 19 the configuration folder, in which 20, 21 and 22 name
    // files. Cells 16, 17 and 18 come back as MAXLAT, MINREL and DISTANCE in the configuration
    // file test.
    auto& c = St().Cnf[CnfSec::Remailers];
    c[15] = prog.string();
    c[19] = conf.string();
    c[20] = "type2.lis";
    c[21] = "pubring.mix";
    c[22] = "mixmaste.htm";
    c[16] = "2:00";
    c[17] = "95";
    c[18] = "2";
    for (int n : {0, 4, 18, 45, 46, 435, 772}) St().LangText[n] = T(n);
  }

  // Writes a complete set apart from mixmaste.con, which matters only while AutoMaintainMixConfig
  // is "1". A test that wants a file missing removes it afterwards.
  void WriteSetup(const std::string& list, const std::string& ring = kKeyRing) {
    fx.dir.Write("MixConf/type2.lis", list);
    fx.dir.Write("MixConf/pubring.mix", ring);
    fx.dir.Write("MixConf/mixrand.bin", "seed");
  }

  std::string Run(bool& warned) { return CheckMixmasterSetup(warned); }
};

// Beta has no key and mixmaste.con is absent, so a check that went on would show the key dialog
// and return a second line. The single expected line proves that it stopped at the client.
TEST_F(MixCheck, AMissingClientEndsTheCheckBeforeTheKeys) {
  WriteSetup("beta beta@x.org BBBB 2.9 M\r\n");
  fs::remove(prog / "mixmaste");
  St().Cnf[CnfSec::Remailers][CnfRemailers::AutoMaintainMixConfig] = "1";
  // Starts as true, so the last expectation proves that the check resets it.
  bool warned = true;
  EXPECT_EQ(Run(warned), T(45) + ": " + (prog / "mixmaste").string() + "\r\n");
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 0) << "no key check";
  EXPECT_EQ(St().RString[0], "") << "no capability lines";
  EXPECT_FALSE(warned);
}

// The seed is made by running the client, so with both gone the text for the failed seed follows
// the line that names the client.
TEST_F(MixCheck, WithoutClientTheSeedCannotBeMadeEither) {
  WriteSetup("alpha alpha@x.org AAAA\r\n");
  fs::remove(conf / "mixrand.bin");
  fs::remove(prog / "mixmaste");
  bool warned = false;
  EXPECT_EQ(Run(warned), T(45) + ": " + (prog / "mixmaste").string() + "\r\n" + T(435) + "\r\n");
}

TEST_F(MixCheck, TheClientMakesAMissingSeedInTheConfigurationFolder) {
  WriteSetup("alpha alpha@x.org AAAA\r\n");
  fs::remove(conf / "mixrand.bin");
  ::setenv("MIXPATH", (fx.dir / "elsewhere").c_str(), 1);  // the check names the folder itself
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  ::unsetenv("MIXPATH");
  EXPECT_TRUE(fs::exists(conf / "mixrand.bin"));
  EXPECT_FALSE(fs::exists(prog / "mixrand.bin"));
  // The seed from WriteSetup has four bytes, so a size of 256 shows a file newly made by the
  // client.
  EXPECT_EQ(fs::file_size(conf / "mixrand.bin"), 256u);
}

// A user who set a Mixmaster folder without its files is told what to do about them.
TEST_F(MixCheck, MissingListAndKeyRingAreNamedWithWhatToDo) {
  fx.dir.Write("MixConf/mixrand.bin", "seed");
  bool warned = false;
  // Both missing files are named, the list before the ring, and the advice follows once for the
  // two. With the list in place, the second run names the ring alone and still gives the advice.
  EXPECT_EQ(Run(warned), T(45) + ": " + (conf / "type2.lis").string() + "\r\n" + T(45) + ": " +
                             (conf / "pubring.mix").string() + "\r\n" + T(772) + "\r\n");
  fx.dir.Write("MixConf/type2.lis", "alpha alpha@x.org AAAA\r\n");
  EXPECT_EQ(Run(warned), T(45) + ": " + (conf / "pubring.mix").string() + "\r\n" + T(772) + "\r\n");
}

// Missing keys do not count as an error in the returned text, which stays empty; they go to the
// dialog and to warned. Capability lines are decided separately: alpha has one already, and the
// others take the next free cells with the name in lower case. The flags MN give "post middle", M
// gives "middle", and no flags give plain "mix".
TEST_F(MixCheck, MissingKeysAreShownAndUnknownRemailersGetCapabilityLines) {
  St().RString[0] = "$remailer{\"alpha\"} = \"<alpha@x.org> cpunk mix pgp\";";
  WriteSetup(
      "alpha alpha@x.org AAAA 2.9 MN\r\n"
      "\r\n"
      "Gamma gamma@x.org GGGG 2.9 MN\r\n"
      "delta delta@x.org DDDD 2.9 M\r\n"
      "epsilon no-at-sign EEEE 2.9 N\r\n"
      "zeta zeta@x.org aaaa 2.9\r\n");
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  EXPECT_EQ(St().RString[1], "$remailer{\"gamma\"} = \"<gamma@x.org> mix post middle\";");
  EXPECT_EQ(St().RString[2], "$remailer{\"delta\"} = \"<delta@x.org> mix middle\";");
  EXPECT_EQ(St().RString[3], "$remailer{\"zeta\"} = \"<zeta@x.org> mix\";");
  EXPECT_EQ(St().RString[4], "") << "a list line without an address gets no capability line";
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  const auto& box = fx.ui.asked[0].timed;
  EXPECT_EQ(box.message, T(46) + "\r\r" +
                             "Gamma gamma@x.org GGGG 2.9 MN\r\n"
                             "delta delta@x.org DDDD 2.9 M\r\n"
                             "epsilon no-at-sign EEEE 2.9 N\r\n"
                             "zeta zeta@x.org aaaa 2.9\r\n")
      << "a key id in other letter case is missing too";
  EXPECT_EQ(box.title, T(18));
  EXPECT_EQ(box.caption1, "&OK");
  EXPECT_EQ(box.caption2, "Get &Keys");
  EXPECT_EQ(box.checkText, "");
  EXPECT_TRUE(warned);
}

TEST_F(MixCheck, AKeyRingWithLfLineEndsHoldsItsKeys) {
  WriteSetup("alpha alpha@x.org AAAA\n",
             "-----Begin Mix Key-----\nAAAA\nka\n-----End Mix Key-----\n");
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 0);
  EXPECT_FALSE(warned);
}

TEST_F(MixCheck, AFullRemailerListDropsTheNewLine) {
  // With all cells taken, alpha's new capability line has no place to go. Cell 300 must keep its
  // old text, and the full list is not reported as an error.
  for (auto& line : St().RString) line = "$remailer{\"x\"} = \"<x@y.org> cpunk\";";
  WriteSetup("alpha alpha@x.org AAAA\r\n");
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  EXPECT_EQ(St().RString[300], "$remailer{\"x\"} = \"<x@y.org> cpunk\";");
}

TEST_F(MixCheck, GetKeysUpdatesTheKeysAndLooksAgain) {
  WriteSetup("beta beta@x.org BBBB\r\n");
  TimedBoxAnswer getKeys;
  // Button 2 is the one captioned "Get &Keys". One answer is queued, so the second dialog gets the
  // fixture's default and the loop of asking and updating ends there.
  getKeys.button = 2;
  getKeys.answered = true;
  fx.ui.timedAnswers.push_back(getKeys);
  bool warned = false;
  Run(warned);
  EXPECT_EQ(St().PendingWebCommand, kUpdateMixKeys);
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 2) << "the key is still missing after the update";
  EXPECT_TRUE(warned);
}

TEST_F(MixCheck, TheConfigurationFileIsKeptInLineWithTheSettings) {
  WriteSetup("alpha alpha@x.org AAAA\r\n");
  St().Cnf[CnfSec::Remailers][CnfRemailers::AutoMaintainMixConfig] = "1";
  // The entries are matched in any letter case and with leading blanks: "minrel 90" becomes MINREL
  // 95 in its place. The second MINREL leaves an empty line, the comment stays, and the settings
  // that were not there are added at the end.
  fx.dir.Write("MixConf/mixmaste.con", "minrel 90\r\n  MaxLat 2:00\r\n# comment\r\nMINREL 10\r\n");
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  EXPECT_EQ(fx.dir.Read("MixConf/mixmaste.con"),
            "MINREL 95\r\nMAXLAT 2:00\r\n# comment\r\n\r\nDISTANCE 2\r\nREMAILERLIST type2.lis\r\n"
            "PUBRING pubring.mix\r\nRELLIST mixmaste.htm\r\nVERBOSE 1\r\nERRSTDOUT 1\r\n");

  fs::remove(conf / "mixmaste.con");
  EXPECT_EQ(Run(warned), T(45) + ": " + (conf / "mixmaste.con").string() + "\r\n");
  St().Cnf[CnfSec::Remailers][CnfRemailers::AutoMaintainMixConfig] = "0";
  EXPECT_EQ(Run(warned), "") << "not maintained: not looked for";
}

TEST_F(MixCheck, FilesAreFoundWhateverTheCaseOfTheirNames) {
  // The settings say type2.lis and pubring.mix. An empty result shows that both were found under
  // their other spelling, and the dialog shows that the list was really read.
  fx.dir.Write("MixConf/TYPE2.LIS", "beta beta@x.org BBBB\r\n");
  fx.dir.Write("MixConf/PubRing.Mix", kKeyRing);
  fx.dir.Write("MixConf/mixrand.bin", "seed");
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 1) << "beta's key is missing from the ring read";
}

}  // namespace
}  // namespace zvl
