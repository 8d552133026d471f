#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/program_data.h"
#include "core/section_format.h"
#include "core/state.h"
#include "core/util_date.h"
#include "file_size_limit.h"
#include "support/fake_remailer_directory.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

double At(int y, int mo, int d, int h, int mi, int s) {
  return JoinDate(DateSerial(y, mo, d), TimeSerial(h, mi, s));
}

class ProgramData : public ::testing::Test {
 protected:
  ProgramData() {
    f.clock.Set(std::chrono::system_clock::from_time_t(UnixFromDate(At(2024, 3, 5, 6, 7, 8))));
  }
  fs::path DataFile() const { return f.dir / "ZVLData.DAT"; }
  test::StateFixture f;
};

void FillTables() {
  State& s = St();
  for (int i = 0; i < 176; ++i) s.PData[i] = "p" + std::to_string(i);
  s.PData[PD::PgpBackEnd] = "0";  // the PGP 2.6 command line: the key listing is kept
  s.PData[PD::KeyListCount] = "2";
  s.PData[PD::SilencedKeyWarnings] = "";
  s.PData[PD::ExplorePatterns] = "Text (*.txt)\r\nAll (*.*)\r\n";
  s.PData[PD::PatternTextFirst] = "";
  s.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = "/work";
  s.Cnf[CnfSec::Global][CnfGlobal::WipeCommand] = "shred -u";
  s.Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] = "0";
  s.Cnf[CnfSec::Global][CnfGlobal::DosWindowMode] = "1";
  s.RString[0] = "$remailer{\"alpha\"} = \"<alpha@example.org> cpunk pgp\";";
  s.RString[1] = "$remailer{\"beta\"} = \"<beta@example.org> mix\";";
  s.RemStats[0][0] = "Cypherpunk stats of today";
  s.RemStats[0][1] = "alpha        ++++++++++++    0:10   ++++++++++++  99.9%";
  s.RemStats[1][0] = "Mixmaster stats";
  s.RemStats[1][2] = "row 2 after an empty row 1";
  s.PubKeys = {"pub  1024/ABCD1234 1999/01/01 Alice <a@example.org>", "pub  512/00FF00FF x",
               "never written"};
  s.KeepDate[0] = At(2023, 12, 15, 20, 15, 0);
  s.KeepDate[17] = At(2024, 1, 1, 0, 0, 0);  // midnight: the date alone
  s.KeepDate[50] = TimeSerial(13, 14, 15);   // no date part: the time alone
}

TEST_F(ProgramData, SavedFileReadsBackFieldByField) {
  FillTables();
  ASSERT_EQ(SaveProgramData(), "");
  const auto pdata = St().PData;
  const auto rstring = St().RString;
  const auto remstats = St().RemStats;
  const auto pubkeys = St().PubKeys;
  const auto keepdate = St().KeepDate;
  struct stat st {};
  ASSERT_EQ(::stat(DataFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ResetState();
  St().DataDir = f.dir.path();
  St().ui = &f.ui;
  St().PData[PD::MainWindowState] = "cleared by the load";
  LoadProgramData();
  EXPECT_EQ(f.ui.asked.size(), 0u);
  State& s = St();
  EXPECT_EQ(s.PData, pdata);
  EXPECT_EQ(s.PData[PD::WorkFolder], "/work")
      << "the configuration cells are copied before writing";
  EXPECT_EQ(s.PData[PD::WipeCommand], "shred -u");
  EXPECT_EQ(s.PData[PD::DosWindowMode], "1");
  EXPECT_EQ(s.RString, rstring);
  EXPECT_EQ(s.RemStats, remstats);
  EXPECT_EQ(s.PubKeys, (std::vector<std::string>{pubkeys[0], pubkeys[1], ""}))
      << "rows 0 to PData 14 - 1 written; the table is made with the bounds 0 to PData 14";
  EXPECT_EQ(s.KeepDate, keepdate);
  EXPECT_FALSE(s.DataBrandNew);
}

TEST_F(ProgramData, FileLayout) {
  FillTables();
  St().Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] =
      "1";  // the PGP library (copied to PData 12): no key listing section
  ASSERT_EQ(SaveProgramData(), "");
  std::string bytes = f.dir.Read("ZVLData.DAT");
  EXPECT_EQ(bytes.rfind("ZORVEL_DATA\r\n\r\nZorvel Program Data File\r\nDO NOT EDIT\r\n"
                        "This file is not designed to be edited.\r\n"
                        "Doing so may cause serious problems.\r\n\r\n\r\n---Updated\r\n"
                        "#2024-03-05 06:07:08#\r\n\r\n---Version\r\n2.1.4\r\n\r\n-=-PData\r\n",
                        0),
            0u);
  EXPECT_EQ(bytes.find("-=-PubKeys"), std::string::npos);
  EXPECT_NE(bytes.find("-=-KeepDate\r\n2023-12-15 20:15:00\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n2024-01-01\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n13:14:15\r\n=====_End_Part_=====\r\n\r\n\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("---BrandNew"), std::string::npos);
  // Cypherpunk statistics: all 301 lines; Mixmaster likewise, empty line 1 included.
  LineReader in(bytes);
  std::string line;
  while (in.ReadLine(line) && line != "-=-RemStats") {
  }
  StringGrid<2, 301> stats;
  ASSERT_TRUE(ReadSection(in, stats, 1, 300).ok());
  EXPECT_EQ(stats[1][2], "row 2 after an empty row 1");
}

TEST_F(ProgramData, MissingFileLeavesTablesAndBrandNewMarksTheInitialCopy) {
  St().PData[PD::MainWidth] = "kept";
  LoadProgramData();
  EXPECT_EQ(St().PData[PD::MainWidth], "kept");

  f.dir.Write("ZVLData.DAT",
              "ZORVEL_DATA\r\n---BrandNew\r\n-=-PData\r\nen\r\n=====_End_Part_=====\r\n\r\n");
  St().KeepDate[4] = 77;
  LoadProgramData();
  EXPECT_TRUE(St().DataBrandNew);
  EXPECT_EQ(St().PData[PD::LanguageCode], "en");
  EXPECT_EQ(St().PData[PD::MainWidth], "") << "every cell is emptied when the file exists";
  EXPECT_EQ(St().KeepDate[4], 77) << "no KeepDate section: the dates stay";
}

TEST_F(ProgramData, KeepDateReadsTheFixedAndGeneralFormsAndSkipsTheRest) {
  f.dir.Write("ZVLData.DAT",
              "ZORVEL_DATA\r\n-=-KeepDate\r\n2023-12-15 20:15:00\r\n12/15/2023 8:15:00 PM\r\n"
              "00:00:00\r\nN/A\r\n\r\n=====_End_Part_=====\r\n\r\n");
  St().KeepDate.fill(5);
  LoadProgramData();
  EXPECT_EQ(St().KeepDate[0], At(2023, 12, 15, 20, 15, 0));
  EXPECT_EQ(St().KeepDate[1], At(2023, 12, 15, 20, 15, 0));
  EXPECT_EQ(St().KeepDate[2], 0) << "the zero date is a date";
  EXPECT_EQ(St().KeepDate[3], 5) << "a text that is no date leaves the date";
  EXPECT_EQ(St().KeepDate[4], 5);
}

TEST_F(ProgramData, AForeignFileIsReportedAndNeverSavedOver) {
  const std::string foreign = "ZORVEL_DATA \r\n-=-PData\r\nen\r\n=====_End_Part_=====\r\n";
  f.dir.Write("ZVLData.DAT", foreign);
  LoadProgramData();
  ASSERT_EQ(f.ui.Count("MsgBox"), 1);
  EXPECT_NE(f.ui.asked[0].text.find(DataFile().string()), std::string::npos);
  EXPECT_EQ(f.ui.asked[0].title, "Read Error");
  EXPECT_EQ(St().PData[PD::LanguageCode], "");
  EXPECT_TRUE(St().ProgramDataSaveBlocked);
  FillTables();
  EXPECT_NE(SaveProgramData(), "");
  EXPECT_EQ(f.dir.Read("ZVLData.DAT"), foreign);
}

TEST_F(ProgramData, AFileCutInsideAStatisticsRowKeepsWhatWasReadAndIsKept) {
  const std::string cut =
      "ZORVEL_DATA\r\n-=-PData\r\nde\r\n=====_End_Part_=====\r\n\r\n-=-RemStats\r\n 2 \r\n"
      "a\r\nb\r\n";
  f.dir.Write("ZVLData.DAT", cut);
  LoadProgramData();
  ASSERT_EQ(f.ui.Count("MsgBox"), 1);
  EXPECT_EQ(f.ui.asked[0].text.rfind(
                "An error occured reading program data file " + DataFile().string(), 0),
            0u);
  EXPECT_EQ(St().PData[PD::LanguageCode], "de");
  EXPECT_EQ(St().RemStats[0][1], "b");
  EXPECT_NE(SaveProgramData(), "");
  EXPECT_EQ(f.dir.Read("ZVLData.DAT"), cut);
}

TEST_F(ProgramData, SilencedRemailerListKeepsOnlyKnownEntries) {
  St().PData[PD::SilencedKeyWarnings] =
      "alpha@example.org\r\n\r\n  \r\ngone@example.org\r\nbeta\r\n";
  test::FakeRemailerDirectory directory;
  directory.listed = {"alpha@example.org", "beta"};
  St().remailers = &directory;
  ASSERT_EQ(SaveProgramData(), "");
  EXPECT_EQ(St().PData[PD::SilencedKeyWarnings], "alpha@example.org\r\nbeta\r\n");
  directory.listed.clear();
  ASSERT_EQ(SaveProgramData(), "");
  EXPECT_EQ(St().PData[PD::SilencedKeyWarnings], "");
}

TEST_F(ProgramData, ASaveThatBreaksOffLeavesTheOldFileByteForByte) {
  FillTables();
  ASSERT_EQ(SaveProgramData(), "");
  std::string before = f.dir.Read("ZVLData.DAT");
  St().PData[PD::MainLeft] = std::string(8000, 'x');
  {
    test::FileSizeLimit limit(2048);
    EXPECT_NE(SaveProgramData(), "");
  }
  EXPECT_EQ(f.dir.Read("ZVLData.DAT"), before);
  int files = 0;
  for (auto& e : fs::directory_iterator(f.dir.path())) files += e.path().extension() == ".tmj";
  EXPECT_EQ(files, 0) << "the broken-off copy is removed";
}

TEST_F(ProgramData, AValueHoldingTheSectionEndMarkerSavesAndReadsBackUnchanged) {
  FillTables();
  St().PData[PD::RandomOrder] = "=====_End_Part_=====";
  ASSERT_EQ(SaveProgramData(), "");
  St().PData[PD::RandomOrder].clear();
  LoadProgramData();
  EXPECT_EQ(St().PData[PD::RandomOrder], "=====_End_Part_=====");
}

}  // namespace
}  // namespace zvl
