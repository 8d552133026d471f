// The dial-up control on Linux: phone-book entries are programs in the dial-up folder, run
// with an argument list and handed the password on standard input.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/cnf_cells.h"
#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "mainwin/dial_up.h"
#include "mainwin/phone_book.h"
#include "mainwin/qt_script_dialer.h"
#include "support/core_app.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

class ScriptDialerTest : public testing::Test {
 protected:
  void SetUp() override {
    test::CoreApp();
    auto step = fx.pump.onPump;
    fx.pump.onWait = [step] {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
      if (step) step();
    };
    fs::create_directories(folder);
    LoadMainWindowModel();
    St().PData[PD::VerifyConnection] = "True";
    St().Cnf[CnfSec::Global][CnfGlobal::DialCredentials] = "Work\r\nbob\r\npw 1\r\n";
  }
  void TearDown() override { InstallDialUp(nullptr); }
  // An entry that writes its arguments (one a line) and its input to files, then exits.
  void Entry(const std::string& name, int exitCode) {
    const fs::path p = folder / name;
    // The hang-up gets no input: only a dial reads it.
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '"
                     << (fx.dir / "args").string() << "'\n[ \"$1\" = connect ] && cat > '"
                     << (fx.dir / "input").string() << "'\nexit " << exitCode << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }

  test::StateFixture fx;
  fs::path folder = fx.dir / "Dialup";
  FolderPhoneBook book{folder};
  ScriptDialer dialer{book, folder};
};

TEST_F(ScriptDialerTest, DialRunsTheEntryWithThePasswordOnInputOnly) {
  Entry("Work", 0);
  std::ofstream(folder / "notes.txt") << "not executable: no entry";
  ASSERT_EQ(book.DialerEntryCount(), 1);
  St().mainwin.phoneBook = &book;
  InstallDialUp(&dialer);
  St().Cnf[CnfSec::Global][CnfGlobal::DialEntry] = "Work";
  EXPECT_FALSE(IsConnected());
  EXPECT_TRUE(DialOrHangUp(true));
  EXPECT_TRUE(IsConnected());
  EXPECT_TRUE(St().mainwin.WeDialled);
  EXPECT_EQ(test::FileText(fx.dir / "args"), "connect\nbob\n");
  EXPECT_EQ(test::FileText(fx.dir / "input"), "pw 1\n");

  DialOrHangUp(false);
  EXPECT_FALSE(IsConnected());
  EXPECT_FALSE(St().mainwin.WeDialled);
  // The hang-up runs the entry without waiting for it: wait for its mark, in real time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (test::FileText(fx.dir / "args").find("disconnect") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::FileText(fx.dir / "args"), "connect\nbob\ndisconnect\n");
}

TEST_F(ScriptDialerTest, AFailingEntryIsAFailedDialAndNoEntryIsAPermanentLine) {
  Entry("Work", 3);
  St().mainwin.phoneBook = &book;
  InstallDialUp(&dialer);
  St().Cnf[CnfSec::Global][CnfGlobal::DialEntry] = "Work";
  EXPECT_FALSE(DialOrHangUp(true));
  EXPECT_FALSE(IsConnected());
  EXPECT_FALSE(St().mainwin.WeDialled);

  fs::remove(folder / "Work");
  EXPECT_TRUE(IsConnected());
  St().KeepDate[16] = 0;
  EXPECT_FALSE(DialOrHangUp(true)) << "a live line: nothing to dial";
}

}  // namespace
}  // namespace zvl
