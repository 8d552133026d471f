/*
 * Tests the remailer settings dialog together with the files it works on: the numbers and lists
 * kept in cells, the capability strings, the editor started for a file, and the Mixmaster key list
 * and key ring. Ok stores the boxes first and runs the settings check second. If the check answers
 * false, the dialog stays open and is filled again from the state. Desktop, checker and questions
 * are replaced by recording ones, while the key files are real files in the fixture's folder.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <cstdlib>

#include "config/frm_cf_rmlr.h"
#include "config/qt_config_dialogs.h"
#include "config_fixture.h"
#include "core/language.h"
#include "pgp/settings_defaults.h"
#include "platform/files.h"
#include "support/fake_desktop.h"

using zvl::St;
namespace fs = std::filesystem;

namespace {
// Used to compare whole files, CR LF line ends included.
std::string Read(const fs::path& p) {
  std::string bytes;
  zvl::ReadFileBytes(p, bytes);
  return bytes;
}
}  // namespace

class FrmCfRmlrTest : public QObject {
  Q_OBJECT
  std::unique_ptr<zvl::test::ConfigFixture> f;

  // The tab counts from 1, so 3 opens the page that SelectTab calls 2.
  zvl::frmCfRmlr* Open(int tab = 0) {
    return static_cast<zvl::frmCfRmlr*>(zvl::OpenConfigDialog("frmCfRmlr", tab, "", nullptr));
  }

 private slots:
  void init() { f = std::make_unique<zvl::test::ConfigFixture>(); }
  void cleanup() { f.reset(); }

  void okStoresAndAFailedCheckShowsTheTablesAgain() {
    St().RString[0] = "$remailer{\"old\"} = \"<old@ex.org> cpunk\";";
    // A value outside the choices of the list selects the first entry, and Ok then stores that
    // entry's "0" over the "7".
    St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::ExemptionEffect] = "7";
    QPointer<zvl::frmCfRmlr> w = Open();
    QCOMPARE(w->windowTitle(), QString("Remailers - Configuration"));
    QCOMPARE(w->cboRmlr[0]->currentIndex(), 0);
    // An empty cell shows the usual file name instead of an empty box.
    QCOMPARE(w->txtRmlr[10]->text(), QString("type2.lis"));
    w->txtRmlr[0]->setText("98.0");
    w->txtList[0]->setPlainText("  alpha \n\n beta");
    w->txtCaps->setPlainText(
        "$remailer{\"a\"} = \"<a@ex.org> cpunk\";\n$Remailer{\"b\"} = \"<b@ex.org>\";\nnote");
    w->chkAdvanced->click();
    // The check rewrites the numbers and finds something to warn about.
    f->fx.checker.Install([this](const std::string& s, bool, bool) {
      f->checks.emplace_back(s, false, false);
      // The check changes the cells after Ok has stored them, here "98.0" to "98". The boxes can
      // show this only if they are loaded again afterwards.
      zvl::NormaliseRemailerNumbers();
      return false;
    });
    QTest::mouseClick(w->cmd[0], Qt::LeftButton);
    QCOMPARE(f->checks.size(), std::size_t{1});
    QCOMPARE(std::get<0>(f->checks[0]), std::string("Remailers"));
    QCOMPARE(St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMinReliability],
             std::string("98"));
    // The list is tidied on storing: blanks around an entry go, empty lines go, and each entry
    // gets a CR LF, the last one too.
    QCOMPARE(St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::NeverChosen],
             std::string("alpha\r\nbeta\r\n"));
    QCOMPARE(St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::ExemptionEffect],
             std::string("0"));
    // Of the three lines typed only the first is kept, and the string after it stays empty.
    QCOMPARE(St().RString[0], std::string("$remailer{\"a\"} = \"<a@ex.org> cpunk\";"));
    QCOMPARE(St().RString[1], std::string());
    QVERIFY(!w.isNull());
    QCOMPARE(w->txtRmlr[0]->text(), QString("98"));
    QCOMPARE(w->txtList[0]->toPlainText(), QString("alpha\nbeta\n"));
    QCOMPARE(w->txtCaps->toPlainText(), QString("$remailer{\"a\"} = \"<a@ex.org> cpunk\";\n"));
    // Loading the boxes again must not switch the advanced fields off under the user.
    QVERIFY(w->chkAdvanced->isChecked() && w->txtRmlr[9]->isEnabled());
    QVERIFY(w->cmd[0]->isEnabled() && w->frames[0]->isEnabled());
    QVERIFY(!St().SettingsApplying[4]);
  }

  // A statistics refresh while the dialog is open rewrites the capability strings and the
  // machine information: OK keeps them unless the user changed those boxes.
  void okKeepsARefreshDoneWhileTheDialogWasOpen() {
    St().RString[0] = "$remailer{\"old\"} = \"<old@ex.org> cpunk\";";
    St().PData[zvl::PD::BrokenChains] = "old groups\r\n";
    // The first pass leaves the machine box alone and the second edits it. A box counts as changed
    // by what the user did to it, not by differing from the state, which the refresh has made
    // differ in the first pass.
    for (bool editMachine : {false, true}) {
      QPointer<zvl::frmCfRmlr> w = Open();
      St().RString[0] = "$remailer{\"new\"} = \"<new@ex.org> cpunk\";";  // the refresh
      St().PData[zvl::PD::BrokenChains] = "new groups\r\n";
      // An edit to an unrelated field makes sure that Ok really stores something while it skips
      // the untouched boxes.
      w->txtRmlr[0]->setText("97");
      if (editMachine) w->txtMachine->setPlainText("my own groups");
      w->Ok();
      QTRY_VERIFY(w.isNull());
      QCOMPARE(St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMinReliability],
               std::string("97"));
      QCOMPARE(St().RString[0], std::string("$remailer{\"new\"} = \"<new@ex.org> cpunk\";"));
      // The user's text wins over the refresh, and it is stored as typed, with no line end added.
      QCOMPARE(St().PData[zvl::PD::BrokenChains],
               std::string(editMachine ? "my own groups" : "new groups\r\n"));
    }
  }

  void useDefaultsAndCancelStoreNothing() {
    // A value outside the defaults button's reach: it must still read 9:00 after the click.
    St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixMaxLatency] = "9:00";
    QPointer<zvl::frmCfRmlr> w = Open();
    QTest::mouseClick(w->cmdDefaults, Qt::LeftButton);
    QCOMPARE(w->txtRmlr[0]->text(), QString("98.0"));
    QCOMPARE(w->txtRmlr[1]->text(), QString("4:00"));
    QCOMPARE(w->txtRmlr[2]->text(), QString("4"));
    QVERIFY(w->chkRmlr[0]->isChecked());
    QCOMPARE(w->txtRmlr[6]->text(), QString("9:00"));
    // The file fields open only with the advanced box ticked, and the defaults don't tick it.
    QVERIFY(!w->txtRmlr[9]->isEnabled() && !w->cmdEdit[0]->isEnabled());
    QTest::mouseClick(w->cmd[1], Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    // The defaults went into the boxes only, so after Cancel the cell is as empty as before.
    QCOMPARE(St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::CpunkMinReliability],
             std::string());
    QVERIFY(f->checks.empty());
  }

  void editHandsTheFileToTheEditorAsOneArgument() {
    // The folder name has a blank and an apostrophe, which would break the path apart if it went
    // through a shell or were split like the command.
    const fs::path folder = f->fx.dir / "mix it's";
    f->fx.dir.Write("mix it's/type2.lis", "x\r\n");
    zvl::test::FakeDesktop desktop;
    St().desktop = &desktop;
    const auto& started = desktop.started;
    ::unsetenv("VISUAL");
    ::setenv("EDITOR", "myeditor --wait", 1);
    QPointer<zvl::frmCfRmlr> w = Open();
    w->chkAdvanced->click();
    // The button uses the folder as it stands in the box; nothing has been stored yet.
    w->txtRmlr[5]->setText(QString::fromStdString(folder.string()));
    QTest::mouseClick(w->cmdEdit[1], Qt::LeftButton);
    QCOMPARE(started.size(), std::size_t{1});
    // EDITOR is split at its blank into program and option, while the path is added as one whole
    // argument.
    const std::vector<std::string> want = {"myeditor", "--wait", (folder / "type2.lis").string()};
    QVERIFY(started[0] == want);
    // A file that is not there: its path in a box, nothing started.
    QTest::mouseClick(w->cmdEdit[2], Qt::LeftButton);
    QCOMPARE(started.size(), std::size_t{1});
    // The pubring.mix of that folder was never created, so the user gets its full path and the
    // editor isn't called again.
    QCOMPARE(f->fx.ui.asked.back().text, (folder / "pubring.mix").string());
    QCOMPARE(f->fx.ui.asked.back().title, zvl::Lang(zvl::LangId::FileNotFound));
    ::unsetenv("EDITOR");
  }

  void theKeysPageListsRemovesAndCreates() {
    const std::string other = "beta beta@ex.org BBBB2222 2.0.4 M";
    const std::string a1 = "alpha alpha@ex.org AAAA1111 2.0.4 M";
    // Carries the same key ID as the entry above, which decides what Remove takes away further
    // down.
    const std::string a2 = "Alpha alpha2@ex.org AAAA1111 2.0.4";
    const fs::path list = f->fx.dir / "mix/type2.lis";
    const fs::path ring = f->fx.dir / "mix/pubring.mix";
    f->fx.dir.Write("mix/type2.lis", other + "\r\n" + a2 + "\r\n" + a1 + "\r\n");
    // A ring entry is the list line, an empty line and the key block with its ID on top. The beta
    // entry is kept in a string to prove later that removing its neighbour leaves it unchanged
    // byte for byte.
    const std::string betaEntry = other +
                                  "\r\n\r\n-----Begin Mix Key-----\r\nBBBB2222\r\nb1\r\n"
                                  "-----End Mix Key-----\r\n\r\n";
    f->fx.dir.Write("mix/pubring.mix", betaEntry + a1 +
                                           "\r\n\r\n-----Begin Mix Key-----\r\nAAAA1111\r\na1\r\n"
                                           "-----End Mix Key-----\r\n\r\n");
    St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixFolder] = (f->fx.dir / "mix").string();
    St().PData[zvl::PD::WorkFolder] = f->fx.dir.path().string();
    QPointer<zvl::frmCfRmlr> w = Open(3);  // opened on "Mix Keys"
    QCOMPARE(w->lstMix->count(), 3);
    QCOMPARE(w->lstMix->item(0)->text().toStdString(), a2);
    QCOMPARE(w->lblType2->text().toStdString(), list.string());
    QVERIFY(!w->cmdAdd[1]->isEnabled());
    // Opening the page rewrites the file itself in sorted order: the beta line, written first, is
    // now last.
    QCOMPARE(Read(list), a2 + "\r\n" + a1 + "\r\n" + other + "\r\n");  // tidied on opening

    w->lstMix->setFocus();
    QTest::keyClick(w->lstMix, Qt::Key_Down);  // chosen with the keyboard
    QTest::keyClick(w->lstMix, Qt::Key_Down);
    // Moving by keyboard must fill the key box just as a click does. Row 1 is the second of the
    // two alpha entries.
    QCOMPARE(w->lstMix->currentRow(), 1);
    QVERIFY(w->txtMixKey->toPlainText().contains("AAAA1111\na1\n-----End Mix Key-----"));
    QVERIFY(w->cmdAdd[1]->isEnabled());
    QCOMPARE(w->lblPubring->text().toStdString(), ring.string());

    // Removing asks first. Cancel leaves all three entries, OK goes ahead.
    f->fx.ui.msgBoxAnswers = {zvl::mb::Cancel, zvl::mb::OK};
    QTest::mouseClick(w->cmdAdd[1], Qt::LeftButton);
    QCOMPARE(w->lstMix->count(), 3);
    QTest::mouseClick(w->cmdAdd[1], Qt::LeftButton);
    // Both alpha lines go although one was selected, since they share the ID AAAA1111, and the key
    // block with that ID leaves the ring as well.
    QCOMPARE(Read(list), other + "\r\n");
    QCOMPARE(Read(ring), betaEntry);
    QCOMPARE(w->lstMix->count(), 1);

    // Without a list only "Add / Update" is usable.
    fs::remove(list);
    // Leaving the page and coming back makes it look for the list again, as the file was deleted
    // while the page was showing.
    w->SelectTab(0);
    w->SelectTab(2);
    QCOMPARE(w->lblType2->text().toStdString(), zvl::Lang(zvl::LangId::MixmasterListFileNotFound));
    QVERIFY(!w->lstMix->isEnabled() && !w->cmdAdd[1]->isEnabled() && w->cmdAdd[0]->isEnabled());
  }
};

QTEST_MAIN(FrmCfRmlrTest)
#include "qt_frm_cf_rmlr.moc"
