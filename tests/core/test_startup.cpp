#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/program_data.h"
#include "core/shutdown.h"
#include "core/startup.h"
#include "core/state.h"
#include "core/write_note.h"
#include "platform/single_instance.h"
#include "support/fake_document_windows.h"
#include "support/fake_program_windows.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// A program folder made like an installation: the shipped language file, optionally the
// shipped initial data files.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : app(fx.dir.path() / "prog") {
    fs::create_directories(app);
    Ship("ZVLL-en.DAT");
    LoadMainWindowModel();
  }
  void Ship(const std::string& name) {
    fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / name, app / name,
                  fs::copy_options::overwrite_existing);
  }
  StartResult Start(const std::string& commandLine = "") { return RunStartup(app, commandLine); }
  bool Asked(const std::string& part) const {
    for (const auto& a : fx.ui.asked)
      if (a.text.find(part) != std::string::npos) return true;
    return false;
  }
  test::StateFixture fx;
  fs::path app;
};

TEST_F(StartupTest, BrandNewInstallationCopiesTheInitialDataFile) {
  Ship("ZVLData.NEW");
  Ship("ZVLConf.NEW");
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_EQ(St().DataDir, app / "Config");
  EXPECT_TRUE(fs::exists(app / "Config" / "ZVLData.DAT"));
  EXPECT_EQ(fs::status(app / "Config" / "ZVLData.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the copy is private from the start, as every save writes it";
  EXPECT_TRUE(St().DataBrandNew);
  EXPECT_EQ(St().PData[PD::LanguageCode], "en");
  EXPECT_FALSE(Lang(LangId::ErrorLogTitle).empty());
  EXPECT_EQ(St().ErrorLog.substr(0, Lang(LangId::ErrorLogTitle).size()),
            Lang(LangId::ErrorLogTitle));
  EXPECT_EQ(St().BinaryChars.size(), 130u);
  // The brand-new explorer shows the Books folder; no scheduler pass before activation.
  EXPECT_EQ(St().main->trvFolderTag, (app / "Books").string());
  EXPECT_FALSE(St().main->tmrSession.Enabled());
  EXPECT_EQ(St().JobRequested[1], 1);
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

// Every entry below a folder with its size and modification time.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    auto size = e.is_regular_file() ? e.file_size() : 0;
    out.push_back(e.path().string() + " " + std::to_string(size) + " " +
                  std::to_string(e.last_write_time().time_since_epoch().count()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

unsigned Mode(const fs::path& p) {
  struct stat sb {};
  return ::stat(p.c_str(), &sb) == 0 ? (sb.st_mode & 0777) : 0;
}

TEST_F(StartupTest, TheFirstDataFileIsPrivateFromTheStart) {
  Ship("ZVLData.NEW");
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_EQ(Mode(app / "Config" / "ZVLData.DAT"), 0600u);
  EXPECT_EQ(Mode(app / "Config"), 0700u);
}

// An installed program folder the user cannot write: start-up finds the user's own folder,
// and everything it makes goes there; the program folder is only read.
TEST_F(StartupTest, AnInstalledProgramKeepsTheUsersFilesInTheUsersOwnFolder) {
  Ship("ZVLData.NEW");
  Ship("ZVLConf.NEW");
  const fs::path own = fx.dir.path() / "own";
  fs::create_directories(own);
  St().UserDir = own;  // as found for a read-only program folder
  const auto before = Listing(app);
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_EQ(St().DataDir, own / "Config");
  EXPECT_EQ(Mode(own / "Config" / "ZVLData.DAT"), 0600u);
  EXPECT_TRUE(St().DataBrandNew);
  EXPECT_EQ(St().main->trvFolderTag, (own / "Books").string());
  EXPECT_EQ(Listing(app), before);

  // A command-line folder without data files falls back to the user's own folder.
  LoadMainWindowModel();
  fs::path empty = fx.dir.path() / "empty";
  ASSERT_EQ(Start(empty.string()), StartResult::Loaded);
  EXPECT_TRUE(Asked("Zorvel uses this data folder instead:\r" + (own / "Config").string()));
  EXPECT_EQ(St().DataDir, own / "Config");
}

TEST_F(StartupTest, MissingDataFilesShowTheBoxAndRunInEnglish) {
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_TRUE(Asked("Program data file "));
  EXPECT_TRUE(Asked("Reinstallation is recommended"));
  EXPECT_FALSE(St().DataBrandNew);
  EXPECT_EQ(St().PData[PD::LanguageCode], "en");
}

TEST_F(StartupTest, CommandLineFolder) {
  Ship("ZVLData.NEW");
  fs::path own = fx.dir.path() / "mine";
  fs::create_directories(own);
  fs::copy_file(app / "ZVLData.NEW", own / "ZVLData.DAT");
  // With and without a trailing separator it names the same folder.
  ASSERT_EQ(Start(own.string() + "/"), StartResult::Loaded);
  EXPECT_EQ(St().DataDir, own);
  EXPECT_FALSE(Asked("No data files found"));

  // A folder without data files is made, reported, and the program folder's Config used.
  fs::path empty = fx.dir.path() / "nothing here";
  LoadMainWindowModel();
  ASSERT_EQ(Start(empty.string()), StartResult::Loaded);
  // The box names the folder used instead.
  EXPECT_TRUE(Asked("No data files found in specified folder: \r" + empty.string() +
                    "\r\rZorvel uses this data folder instead:\r" + (app / "Config").string()));
  EXPECT_TRUE(fs::is_directory(empty));
  EXPECT_EQ(St().DataDir, app / "Config");

  // In double quotes it is no usable folder: the folder box, and after its Cancel the command
  // line is dropped without a further message.
  fx.ui.asked.clear();
  LoadMainWindowModel();
  ASSERT_EQ(Start("\"" + own.string() + "\""), StartResult::Loaded);
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_FALSE(Asked("No data files found"));
  EXPECT_EQ(St().DataDir, app / "Config");
}

TEST_F(StartupTest, LanguageFileErrorEndsTheProgram) {
  Ship("ZVLData.NEW");
  fs::remove(app / "ZVLL-en.DAT");
  EXPECT_EQ(Start(), StartResult::EndProgram);
  EXPECT_EQ(St().main, nullptr);
  EXPECT_EQ(fx.ui.Count("MsgBox"), 1);
}

TEST_F(StartupTest, SendToMenuTakesTheFirstTenEntries) {
  Ship("ZVLData.NEW");
  fs::path sendTo = app / "Config" / "SendTo";
  fs::create_directories(sendTo);
  for (int i = 0; i < 12; ++i) {
    std::ofstream(sendTo / ("Target" + std::to_string(i) + ".desktop")) << "[Desktop Entry]\n";
  }
  std::ofstream(sendTo / "notes.txt") << "not a shortcut";
  ASSERT_EQ(Start(), StartResult::Loaded);
  auto& m = *St().main;
  ASSERT_EQ(m.mnuSendTo.size(), 10u);
  EXPECT_TRUE(m.mnuSelectSendToVisible);
  EXPECT_EQ(m.mnuSendTo[0].caption.rfind("Target", 0), 0u);
  EXPECT_EQ(fs::path(m.mnuSendTo[0].path).parent_path(), sendTo);
}

TEST_F(StartupTest, SendToMenuTakesFoldersAndLinksToThem) {
  Ship("ZVLData.NEW");
  fs::path sendTo = app / "Config" / "SendTo";
  fs::create_directories(sendTo / "Backup");
  fs::create_directories(app / "Stick");
  fs::create_directory_symlink(app / "Stick", sendTo / "Stick");
  ASSERT_EQ(Start(), StartResult::Loaded);
  std::vector<std::string> captions;
  for (const auto& e : St().main->mnuSendTo) captions.push_back(e.caption);
  std::sort(captions.begin(), captions.end());
  EXPECT_EQ(captions, (std::vector<std::string>{"Backup", "Stick"}));
}

// A start after the program ended in the middle of queue work: a run stopped in its commit
// goes whole, and so do held entries, a lone body and a write's temporary copy; a user's files
// and whole entries stay.
TEST_F(StartupTest, AStartClearsWhatAnEndInTheMiddleOfQueueWorkLeft) {
  Ship("ZVLData.NEW");
  Ship("ZVLConf.NEW");
  ASSERT_EQ(Start(), StartResult::Loaded);
  const fs::path queue = fx.dir.path() / "queue";
  fs::create_directory(queue);
  St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string();
  ASSERT_EQ(WriteConfigFile(St().DataDir / kConfigFileName), "");
  const std::vector<std::string> left = {"RUN1.QC",     "RUN10001.Q0", "RUN10001.Q1", "RUN10002.T0",
                                         "RUN10002.T1",  // in its commit
                                         "HELD0001.T0", "HELD0001.T1", "LONE0003.Q1", "AB12CD.tmj"};
  const std::vector<std::string> kept = {"GOOD0001.Q0", "GOOD0001.Q1", "notes.txt", "x.Q1"};
  for (const auto& n : left) std::ofstream(queue / n) << "x";
  for (const auto& n : kept) std::ofstream(queue / n) << "x";
  ASSERT_EQ(Start(), StartResult::Loaded);
  for (const auto& n : left) EXPECT_FALSE(fs::exists(queue / n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(queue / n)) << n;
}

// A start after a kill also removes what the program left under a temporary name of its own in
// the folders it owns: the work folder (the article copies of a news run, the DOS helper's
// output, the key listing), every folder of the mail store and the data folder. Other names
// stay there, and nothing is touched in a folder the program does not own.
TEST_F(StartupTest, AStartRemovesTheTemporariesAKilledRunLeftInItsFolders) {
  Ship("ZVLData.NEW");
  Ship("ZVLConf.NEW");
  ASSERT_EQ(Start(), StartResult::Loaded);
  const fs::path root = fx.dir.path();
  for (const char* d : {"work", "Mail/Inbox", "Mail/Trash/Spam", "elsewhere"})
    fs::create_directories(root / d);
  St().PData[PD::WorkFolder] = (root / "work").string();
  St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = (root / "work").string();
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (root / "Mail").string();
  ASSERT_EQ(WriteConfigFile(St().DataDir / kConfigFileName), "");
  ASSERT_EQ(SaveProgramData(), "");
  const fs::path data = St().DataDir;
  const std::vector<fs::path> left = {
      root / "work/AB12CD.tmj", root / "work/QX7Z.tmj",         root / "work/KeyRing.tmj",
      root / "Mail/K3Y9ZZ.tmj", root / "Mail/Inbox/XY12ZW.tmj", root / "Mail/Trash/Spam/QQ11QQ.tmj",
      data / "ZZ99ZZ.tmj"};
  const std::vector<fs::path> kept = {
      root / "work/notes.tmj",        root / "work/ab12cd.tmj",
      root / "work/AB12CD.txt",       root / "Mail/Inbox/ZVLAB12.ML0",
      root / "Mail/Inbox/my-own.tmj", root / "elsewhere/AB12CD.tmj"};
  for (const auto& p : left) std::ofstream(p) << "x";
  for (const auto& p : kept) std::ofstream(p) << "x";
  ASSERT_EQ(Start(), StartResult::Loaded);
  for (const auto& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

// A filing of a decrypted message that a kill cut short is taken back at the start and its
// received file queued for decryption again, even when that file is a copy in the work folder
// (a message of a mailbox): the start's removal of work-folder temporaries leaves it alone.
TEST_F(StartupTest, AStartQueuesAgainTheReceivedFileOfACutFiling) {
  Ship("ZVLData.NEW");
  Ship("ZVLConf.NEW");
  ASSERT_EQ(Start(), StartResult::Loaded);
  const fs::path work = fx.dir.path() / "work", nym = fx.dir.path() / "Nym";
  fs::create_directories(work);
  fs::create_directories(nym);
  St().PData[PD::WorkFolder] = work.string();
  St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = work.string();
  ASSERT_EQ(WriteConfigFile(St().DataDir / kConfigFileName), "");
  ASSERT_EQ(SaveProgramData(), "");
  const fs::path received = work / "RC12EV.tmj", copy = nym / "RC12EV.tmj";
  std::ofstream(received) << "encrypted";
  std::ofstream(copy) << "decrypted, half";
  {
    WriteNote note;  // as the filing's copy notes itself, and a kill leaves the note
    note.DecryptAgain(received.string());
    std::string error;
    ASSERT_TRUE(note.NoteNewFile(copy.string(), error)) << error;
    note.Keep();
  }
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(received));
  ASSERT_EQ(St().DecryptQueueCount, 1);
  EXPECT_EQ(St().DecryptQueue[0], received.string());
}

class ShutdownTest : public StartupTest {
 protected:
  ShutdownTest() {
    Ship("ZVLData.NEW");
    Ship("ZVLConf.NEW");
    EXPECT_EQ(Start(), StartResult::Loaded);
    work = fx.dir.path() / "work";
    queue = fx.dir.path() / "queue";
    cache = fx.dir.path() / "cache";
    for (auto* d : {&work, &queue, &cache}) fs::create_directories(*d);
    St().PData[PD::WorkFolder] = work.string();
    St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] =
        work.string();  // the work folder PData 10 copies
    St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string();
    St().Cnf[CnfSec::Stats][CnfStats::CacheFolder] = cache.string();
  }
  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
  fs::path work, queue, cache;
};

TEST_F(ShutdownTest, NothingBusyClosesWithoutAQuestion) {
  EXPECT_TRUE(QueryUnloadMain());
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 0);
}

TEST_F(ShutdownTest, BusyAsksAndATimedOutQuestionKeepsTheProgramOpen) {
  St().DocumentBusy[0][3] = -1;
  EXPECT_FALSE(QueryUnloadMain());  // the count-down answers No
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].timed.seconds, 20);
  EXPECT_EQ(fx.ui.asked[0].timed.defaultButton, 2);
  TimedBoxAnswer yes;
  yes.button = 1;
  yes.answered = true;
  fx.ui.timedAnswers.push_back(yes);
  St().DocumentBusy[0][3] = 0;
  St().StatsBusy = true;
  EXPECT_TRUE(QueryUnloadMain());
}

TEST_F(ShutdownTest, ClosingSavesAndDeletesOnlyInTheNamedFolders) {
  St().main->Tag = "Loaded";
  for (auto name : {"AB120001.T0", "AB120001.t1", "AB120001.Q0"}) Touch(queue / name);
  for (auto name : {"XYZ123.tmj", "AB12.tmj", "keep.txt"}) Touch(work / name);
  Touch(app / "JOB1A.TAG");
  Touch(cache / "XY12AB.txt");
  Touch(fx.dir.path() / "elsewhere.tmj");
  fs::remove(St().DataDir / "ZVLData.DAT");
  ASSERT_TRUE(UnloadMain());
  EXPECT_TRUE(fs::exists(St().DataDir / "ZVLData.DAT"));
  EXPECT_FALSE(fs::exists(queue / "AB120001.T0"));
  EXPECT_FALSE(fs::exists(queue / "AB120001.t1"));
  EXPECT_TRUE(fs::exists(queue / "AB120001.Q0"));
  EXPECT_FALSE(fs::exists(work / "XYZ123.tmj"));
  EXPECT_FALSE(fs::exists(work / "AB12.tmj"));
  EXPECT_TRUE(fs::exists(work / "keep.txt"));
  EXPECT_FALSE(fs::exists(app / "JOB1A.TAG"));
  EXPECT_FALSE(fs::exists(cache / "XY12AB.txt"));
  EXPECT_TRUE(fs::exists(fx.dir.path() / "elsewhere.tmj"));
}

TEST_F(ShutdownTest, FoldersPointedAtTheUsersFilesKeepThem) {
  St().main->Tag = "Loaded";
  fs::path mine = fx.dir.path() / "Documents";
  fs::create_directory(mine);
  St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder] =
      St().Cnf[CnfSec::Stats][CnfStats::CacheFolder] = St().PData[PD::WorkFolder] = mine.string();
  St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = mine.string();
  const char* users[] = {"thesis.txt", "Notes.T1", "plan.T0",    "page.htm",
                         "budget.tmj", "x.tag",    "AB120001.Q1"};
  for (auto name : users) Touch(mine / name);
  Touch(mine / "QW340002.T1");  // the program's own files in the same folder do go
  Touch(mine / "QW34ZZ.txt");
  ASSERT_TRUE(UnloadMain());
  for (auto name : users) EXPECT_TRUE(fs::exists(mine / name)) << name;
  EXPECT_FALSE(fs::exists(mine / "QW340002.T1"));
  EXPECT_FALSE(fs::exists(mine / "QW34ZZ.txt"));
}

TEST_F(ShutdownTest, EmptyFolderSettingsDeleteNothingFromTheCurrentFolder) {
  St().main->Tag = "Loaded";
  St().PData[PD::WorkFolder].clear();
  St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder].clear();
  St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder].clear();
  St().Cnf[CnfSec::Stats][CnfStats::CacheFolder].clear();
  auto here = fs::current_path();
  fs::current_path(work);
  Touch(work / "STAY.tmj");
  Touch(work / "STAY.T0");
  EXPECT_TRUE(UnloadMain());
  fs::current_path(here);
  EXPECT_TRUE(fs::exists(work / "STAY.tmj"));
  EXPECT_TRUE(fs::exists(work / "STAY.T0"));
}

TEST_F(ShutdownTest, ARefusingBookWindowCancelsAndNothingIsWritten) {
  St().main->Tag = "Loaded";
  St().BookPaths[2] = "/books/a.BK";
  St().NymBookPaths[5] = "/books/n.NBK";
  test::FakeDocumentWindows documents;
  St().documentWindows = &documents;
  documents.onClose = [](int kind, int) {
    if (kind == 0) St().UnloadCancelled = 1;
  };
  test::FakeProgramWindows windows;
  St().Windows = &windows;
  const auto& asked = documents.closed;
  fs::remove(St().DataDir / "ZVLData.DAT");
  EXPECT_FALSE(UnloadMain());
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 2}, {1, 5}}));  // every window asked
  EXPECT_FALSE(fs::exists(St().DataDir / "ZVLData.DAT"));
  EXPECT_EQ(windows.unloads[static_cast<std::size_t>(Window::Viewer)], 0) << "the viewer stays";
  St().Windows = nullptr;
}

// The viewer's unload writes its folder index and fills cells of the program data: it must run
// before the data file is written, after the book windows have agreed to close.
TEST_F(ShutdownTest, TheViewerUnloadsAfterTheBookWindowsAndBeforeTheDataIsSaved) {
  St().main->Tag = "Loaded";
  St().BookPaths[2] = "/books/a.BK";
  test::FakeDocumentWindows documents;
  St().documentWindows = &documents;
  std::vector<std::string> order;
  documents.onClose = [&order](int, int) { order.push_back("book"); };
  test::FakeProgramWindows windows;
  St().Windows = &windows;
  windows.onUnload = [&order](Window w) {
    order.push_back(w == Window::Viewer ? "viewer" : "other");
    St().PData[PD::ViewerColumnWidthFirst] = "4321";
  };
  ASSERT_TRUE(UnloadMain());
  EXPECT_EQ(order, (std::vector<std::string>{"book", "viewer"}));
  std::ifstream data(St().DataDir / "ZVLData.DAT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\r\n4321\r\n"), std::string::npos);
  St().Windows = nullptr;
}

TEST_F(ShutdownTest, BeforeTheFirstActivationNothingIsSaved) {
  fs::remove(St().DataDir / "ZVLData.DAT");
  Touch(app / "JOB1.TAG");
  EXPECT_TRUE(UnloadMain());
  EXPECT_FALSE(fs::exists(St().DataDir / "ZVLData.DAT"));
  EXPECT_TRUE(fs::exists(app / "JOB1.TAG"));
}

TEST(SingleInstance, ASecondInstanceIsRefused) {
  test::TempDir dir;
  SingleInstanceLock first(dir / "zorvel.lock");
  ASSERT_TRUE(first.Acquired());
  SingleInstanceLock second(dir / "zorvel.lock");
  EXPECT_FALSE(second.Acquired());
}

}  // namespace
}  // namespace zvl
