// The nym accounts window offscreen: editing the working copies, OK with the busy wait, the
// inbox and the key passphrase list.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "config/config_fixture.h"
#include "core/scrambler.h"
#include "nym/frm_cf_nym.h"
#include "nym/nym_state.h"
#include "pgp/pgp_encrypt.h"
#include "support/fake_pgp_program_runner.h"

using zvl::St;

// Qt Test runs init before and cleanup after each private slot, so every test starts on its own
// ConfigFixture. Tests fill the registry in St(), open the window, work it through key and mouse
// events or direct calls, and then read St() again.
class FrmCfNymTest : public QObject {
  Q_OBJECT
  std::unique_ptr<zvl::test::ConfigFixture> f;
  // Fails whatever program it is asked to run. It is a member because init stores its address in
  // the state, where it must stay valid for the whole test.
  zvl::test::FakePgpProgramRunner failingPgp{
      [](char, const std::string&, const std::string&) { return false; }};

  // The QPointer turns null when the window is deleted, which is how the tests see that it has
  // closed. OpenDialogs.at throws if the window did not register itself.
  QPointer<zvl::frmCfNym> Open() {
    zvl::OpenNymAccountsWindow(0, "", nullptr);
    return dynamic_cast<zvl::frmCfNym*>(&St().config.OpenDialogs.at("frmCfNym")->Side());
  }
  // Fills the four cells of registry row r: address, sets, an empty cell, key.
  static void Account(int r, const std::string& address, const std::string& sets = "",
                      const std::string& key = "") {
    St().Nyms[r] = {address, sets, "", key};
  }
  // The prefix is put in front of the stored cell before decoding, and the result is the plain
  // passphrase or the marker for none.
  static std::string StoredPlain(int k) {
    return zvl::StoredToPlain("@@@" + St().KeyPass[k][1], zvl::ConfigScrambleKey());
  }
  // Works through key events, so the box sends the same edit signals as for a user, which setText
  // would not do. Empty text leaves the box cleared.
  void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(box, text);
  }

 private slots:
  void init() {
    f = std::make_unique<zvl::test::ConfigFixture>();
    // No key ring here: listing it finds nothing rather than running a program.
    St().pgp.programRunner = &failingPgp;
  }
  void cleanup() { f.reset(); }

  void editedAccountsAreWrittenBackInListOrder() {
    Account(0, "a@nym.example", "set-a");
    Account(1, "b@nym.example", std::string(40000, 'x'), "Key B");
    Account(2, "c@nym.example");
    // A value that must be gone after OK, to show that writing the accounts also clears this
    // cache.
    St().nym.NymTagCache = "stale";
    QPointer<zvl::frmCfNym> w = Open();
    QCOMPARE(w->windowTitle(), QString("Nym Accounts - Configuration"));
    QVERIFY(St().nym.NymConfigOpen);
    QCOMPARE(w->lstNym->count(), 3);
    QCOMPARE(w->txtAddress->text(), QString("a@nym.example"));
    // Pictures are saved only when the variable is set; the first tab is selected again so that
    // the steps below find the same window either way.
    if (const QString shot = qEnvironmentVariable("ZVL_CFNYM_SHOT"); !shot.isEmpty()) {
      w->grab().save(shot);
      w->SelectTab(1);
      w->grab().save(QString(shot).replace(".png", "-keys.png"));
      w->SelectTab(0);
    }
    // The first cannot go up, the last cannot go down; the shown account stays editable.
    QTest::mouseClick(w->cmdUpDown[0], Qt::LeftButton);
    Type(w->txtAddress, "  a2@nym.example ");
    QCOMPARE(w->lstNym->item(0)->text(), QString("  a2@nym.example "));
    w->lstNym->setCurrentRow(1);
    // The 40000 characters are cut to 31000 on loading, and OK later stores the shortened text.
    QCOMPARE(w->txtSets[0]->toPlainText().size(), 31000);
    // The order becomes b, a2, c, and the selection follows the moved account to row 0.
    QTest::mouseClick(w->cmdUpDown[0], Qt::LeftButton);  // b moves to the top
    QCOMPARE(w->lstNym->currentRow(), 0);
    w->lstNym->setCurrentRow(2);
    QTest::mouseClick(w->cmdUpDown[1], Qt::LeftButton);
    Type(w->txtAddress, "");  // an emptied address is dropped at OK
    // Adds an account with the default address and shows it at once, so the typing below edits the
    // new row.
    QTest::mouseClick(w->cmdNym[0], Qt::LeftButton);
    QCOMPARE(w->txtAddress->text(), QString(zvl::kNewAccountAddress));
    Type(w->txtAddress, "d@nym.example");
    QTest::mouseClick(w->cmd[0], Qt::LeftButton);
    // Deletion may need a turn of the event loop, so this polls instead of checking once.
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Nyms[0][0], std::string("b@nym.example"));
    QCOMPARE(St().Nyms[0][1], std::string(31000, 'x'));
    QCOMPARE(St().Nyms[0][3], std::string("Key B"));
    // The spaces typed around the address stayed visible in the list and are trimmed at OK.
    QCOMPARE(St().Nyms[1][0], std::string("a2@nym.example"));
    QCOMPARE(St().Nyms[1][1], std::string("set-a"));
    // c, whose address was emptied, leaves no gap: the rows are b, a2, d and then an empty one.
    QCOMPARE(St().Nyms[2][0], std::string("d@nym.example"));
    QCOMPARE(St().Nyms[3][0], std::string(""));
    QCOMPARE(St().nym.NymTagCache, std::string(""));
    QVERIFY(!St().nym.NymRegistryLock);
    // One OK runs the settings check exactly once, for the "Nyms" section.
    QCOMPARE(f->checks.size(), std::size_t{1});
    QCOMPARE(std::get<0>(f->checks[0]), std::string("Nyms"));
    QVERIFY(!St().nym.NymConfigOpen);
    QVERIFY(St().nym.NymRegistryCommand == nullptr);
  }

  void deleteAsksAndCancelKeepsTheAccount() {
    Account(0, "a@nym.example");
    Account(1, "b@nym.example");
    QPointer<zvl::frmCfNym> w = Open();
    // The answers are used in order: the first click is cancelled, the second confirmed.
    f->fx.ui.msgBoxAnswers = {zvl::mb::Cancel, zvl::mb::OK};
    QTest::mouseClick(w->cmdNym[1], Qt::LeftButton);
    QCOMPARE(w->lstNym->count(), 2);
    QCOMPARE(f->fx.ui.asked.back().text, std::string("Delete the nym account a@nym.example ?"));
    QTest::mouseClick(w->cmdNym[1], Qt::LeftButton);
    QCOMPARE(w->lstNym->count(), 1);
    // After a deletion no account is shown, although b is still in the list.
    QCOMPARE(w->txtAddress->text(), QString(""));
    w->Cancel();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Nyms[0][0], std::string("a@nym.example"));  // Cancel writes nothing
  }

  void keyPassphrasesAddUpdateAndRemove() {
    St().PData[zvl::PD::PgpBackEnd] = "0";  // the key boxes take typed text
    QPointer<zvl::frmCfNym> w = Open();
    w->SelectTab(1);
    auto add = [&](const QString& key, const QString& p0, const QString& p1) {
      w->cboKey[1]->setEditText(key);
      Type(w->txtPass[0], p0);
      Type(w->txtPass[1], p1);
      QTest::mouseClick(w->cmdAdd[0], Qt::LeftButton);
    };
    add("Alice <a@z>", "sesame", "");  // the repetition is optional
    add("Bob <b@z>", "", "");          // no passphrase: the marker
    // Both boxes are cleared after the mismatch, and Carol gets no line.
    add("Carol <c@z>", "one", "two");  // mismatch: nothing stored
    QCOMPARE(f->fx.ui.asked.back().title, std::string("Passphrase Mismatch"));
    QCOMPARE(w->txtPass[0]->text(), QString(""));
    // A key already listed has its passphrase replaced, so the list stays at Alice and Bob.
    add("Alice <a@z>", "open", "open");  // update: no new line
    QCOMPARE(w->lstKeys->count(), 2);
    QCOMPARE(w->cboKey[1]->currentText(), QString(""));
    // A click shows the stored passphrase, or nothing for the marker.
    QTest::mouseClick(w->lstKeys->viewport(), Qt::LeftButton, {},
                      w->lstKeys->visualItemRect(w->lstKeys->item(0)).center());
    QCOMPARE(w->cboKey[1]->currentText(), QString("Alice <a@z>"));
    QCOMPARE(w->txtPass[0]->text(), QString("open"));
    QTest::mouseClick(w->lstKeys->viewport(), Qt::LeftButton, {},
                      w->lstKeys->visualItemRect(w->lstKeys->item(1)).center());
    QCOMPARE(w->txtPass[0]->text(), QString(""));
    // Remove of a key not listed only clears the boxes.
    w->cboKey[1]->setEditText("Nobody");
    Type(w->txtPass[0], "x");
    QTest::mouseClick(w->cmdAdd[1], Qt::LeftButton);
    QCOMPARE(w->lstKeys->count(), 2);
    QCOMPARE(w->txtPass[0]->text(), QString(""));
    add("Dave <d@z>", "d", "");
    w->cboKey[1]->setEditText("Alice <a@z>");
    // Dave made three lines; removing Alice leaves Bob and Dave, who move up to rows 0 and 1 when
    // OK stores them.
    QTest::mouseClick(w->cmdAdd[1], Qt::LeftButton);
    QCOMPARE(w->lstKeys->count(), 2);
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().KeyPass[0][0], std::string("Bob <b@z>"));
    // A key without a passphrase stores the marker in the same scrambled form as a real one, so an
    // empty cell is not mistaken for it.
    QCOMPARE(StoredPlain(0), zvl::kNoPassphraseMarker);
    QCOMPARE(St().KeyPass[1][0], std::string("Dave <d@z>"));
    QCOMPARE(StoredPlain(1), std::string("d"));
    QCOMPARE(St().KeyPass[2][0], std::string(""));
  }

  void libraryBackEndKeyBoxesTakeNoTyping() {
    St().PData[zvl::PD::PgpBackEnd] = "1";
    QPointer<zvl::frmCfNym> w = Open();
    w->SelectTab(1);
    // Setting the text from code still works; just the typed characters are ignored.
    w->cboKey[1]->setEditText("Chosen");
    QTest::keyClicks(w->cboKey[1], "xyz");
    QCOMPARE(w->cboKey[1]->currentText(), QString("Chosen"));
    // One Backspace empties the whole box instead of taking off the last letter.
    QTest::keyClick(w->cboKey[1], Qt::Key_Backspace);
    QCOMPARE(w->cboKey[1]->currentText(), QString(""));
  }

  void okWaitsWhileBusyAndARegistryUpdateEndsTheWait() {
    Account(0, "a@nym.example");
    QPointer<zvl::frmCfNym> w = Open();
    Type(w->txtAddress, "edited@nym.example");
    // While this flag is set, OK cannot apply: it marks its section as applying, disables the
    // frame and keeps trying on the clock.
    St().SettingsCheckRunning = true;
    w->Ok();
    QVERIFY(St().SettingsApplying[2]);
    QVERIFY(!w->frames[0]->isEnabled());
    f->fx.clock.AdvanceMs(3000);
    QCOMPARE(St().Nyms[0][0], std::string("a@nym.example"));
    // A nym book window updates the registry meanwhile: the waiting OK is given up.
    St().Nyms[1][0] = "b@nym.example";
    // This is how another window announces a registry change: a letter added to the command's Tag,
    // then the command enabled. It acts once the clock moves on.
    St().nym.NymRegistryCommand->Tag += "P";
    St().nym.NymRegistryCommand->SetEnabled(true);
    f->fx.clock.AdvanceMs(200);
    QTRY_VERIFY(w.isNull());
    // With the section free again, a retry left behind would now write the edited address over the
    // registry; two more seconds show that none is pending.
    St().SettingsCheckRunning = false;
    f->fx.clock.AdvanceMs(2000);
    QCOMPARE(St().Nyms[0][0], std::string("a@nym.example"));
    QCOMPARE(St().Nyms[1][0], std::string("b@nym.example"));
    QVERIFY(f->checks.empty());
    QVERIFY(!St().SettingsApplying[2]);
  }

  void okRetriesOnceTheSectionIsFree() {
    Account(0, "a@nym.example");
    QPointer<zvl::frmCfNym> w = Open();
    Type(w->txtAddress, "edited@nym.example");
    St().SettingsCheckRunning = true;
    w->Ok();
    f->fx.clock.AdvanceMs(2000);
    St().SettingsCheckRunning = false;
    // The retry comes within one second of the flag being cleared, with no second click on OK.
    f->fx.clock.AdvanceMs(1000);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Nyms[0][0], std::string("edited@nym.example"));
  }

  void registryUpdateReloadsAnIdleWindow() {
    Account(0, "a@nym.example");
    QPointer<zvl::frmCfNym> w = Open();
    Type(w->txtAddress, "unsaved");
    Account(1, "b@nym.example");
    St().nym.NymRegistryCommand->Tag += "P";
    St().nym.NymRegistryCommand->SetEnabled(true);
    // With no OK waiting, the same signal reloads the list from the registry and shows its first
    // account. The unsaved typing is lost.
    f->fx.clock.AdvanceMs(200);
    QCOMPARE(w->lstNym->count(), 2);
    QCOMPARE(w->txtAddress->text(), QString("a@nym.example"));
  }

  void failedCheckKeepsTheWindowShowingTheRegistry() {
    // The accounts are written before the check runs, so its failure does not take them back. The
    // window stays open with OK enabled and the applying mark cleared, ready for another try.
    f->checkAnswer = false;
    Account(0, "a@nym.example");
    QPointer<zvl::frmCfNym> w = Open();
    Type(w->txtAddress, "new@nym.example");
    w->Ok();
    QVERIFY(!w.isNull());
    QVERIFY(w->cmd[0]->isEnabled());
    QVERIFY(!St().SettingsApplying[2]);
    QCOMPARE(w->lstNym->item(0)->text(), QString("new@nym.example"));
    QCOMPARE(St().Nyms[0][0], std::string("new@nym.example"));
  }
};

QTEST_MAIN(FrmCfNymTest)
#include "qt_frm_cf_nym.moc"
