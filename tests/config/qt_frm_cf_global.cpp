/*
 * Checks how the global settings dialog handles dial-up credentials, Secure Mode and the language
 * choice, each from opening to Ok or Cancel. The phone book is a fixed list of names and the
 * language files are small files in the fixture's folder, so nothing depends on the machine.
 * Questions and passphrases are answered from lists that a test fills before it presses OK. The
 * recorded questions and checks then show how far Ok got.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "config/frm_cf_global.h"
#include "config/qt_config_dialogs.h"
#include "config_fixture.h"
#include "core/language.h"
#include "mainwin/phone_book.h"

using zvl::St;

class FrmCfGlobalTest : public QObject {
  Q_OBJECT
  std::unique_ptr<zvl::test::ConfigFixture> f;
  // The state keeps only a pointer to this book, so it lives in the test object, beyond the
  // dialogs that read it. Tests may change the names before opening.
  zvl::FixedPhoneBook book;

  zvl::frmCfGlobal* Open() {
    return static_cast<zvl::frmCfGlobal*>(zvl::OpenConfigDialog("frmCfGlobal", 0, "", nullptr));
  }

  // setCurrentIndex alone doesn't emit activated, the signal that tells a user's choice from a
  // change made by code, so it is emitted by hand.
  void Pick(zvl::frmCfGlobal* w, int entry) {
    w->cboEntry->setCurrentIndex(entry);
    emit w->cboEntry->activated(entry);
  }

 private slots:
  void init() {
    f = std::make_unique<zvl::test::ConfigFixture>();
    // Set again for each test, since one of them empties the list.
    book.names = {"A", "B"};
    St().mainwin.phoneBook = &book;
    // With the fixture's English file these make three names to scan: one in mixed case, which
    // must be listed as "de", and one with nothing after the dash.
    for (const char* name : {"zvll-De.dat", "ZVLL-.DAT"}) f->fx.dir.Write(name, "x");
    St().AppDir = f->fx.dir.path();
  }
  void cleanup() { f.reset(); }

  void credentialsOfTwoEntriesAreKeptAndStoredByOk() {
    St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialEntry] = "B";
    // Each entry takes three lines: name, user name, password. "b" must be found for the phone
    // book's "B" whatever its case, and "gone" names no entry of the book.
    St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialCredentials] =
        "b\r\nbob\r\nbpw\r\ngone\r\ng\r\ngpw\r\n";
    QPointer<zvl::frmCfGlobal> w = Open();
    QCOMPARE(w->windowTitle(), QString("Global - Configuration"));
    QCOMPARE(w->cboEntry->currentText(), QString("B"));
    QCOMPARE(w->txtUsername->text(), QString("bob"));
    QCOMPARE(w->txtPassword->text(), QString("bpw"));
    QCOMPARE(w->cboLang->count(), 2);  // "de" and "en"; a file without a code adds nothing
    QCOMPARE(w->cboLang->currentText(), QString("en"));
    // Changing the entry keeps what was typed for the one being left, so "ann" and "apw" are there
    // again when A is picked a second time.
    Pick(w, 0);
    QCOMPARE(w->txtUsername->text(), QString());
    w->txtUsername->setText("ann");
    w->txtPassword->setText("apw");
    Pick(w, 1);
    QCOMPARE(w->txtUsername->text(), QString("bob"));
    w->txtPassword->setText("new");
    Pick(w, 0);
    QCOMPARE(w->txtPassword->text(), QString("apw"));
    QTest::mouseClick(w->cmd[0], Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialEntry], std::string("A"));
    // The list is written anew in phone book order with the book's spelling: "b" has become "B",
    // and the group of "gone" is dropped.
    QCOMPARE(St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialCredentials],
             std::string("A\r\nann\r\napw\r\nB\r\nbob\r\nnew\r\n"));
    QCOMPARE(std::get<0>(f->checks.at(0)), std::string("Global"));
    QVERIFY(f->fx.ui.asked.empty());  // the language stayed: no message
  }

  void anEmptyPhoneBookStoresNothingOnOpening() {
    book.names.clear();
    St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialEntry] = "A";
    St().PData[zvl::PD::DialWhenNeeded] = "True";
    QPointer<zvl::frmCfGlobal> w = Open();
    // Having no entry to select must not be taken for a change: the stored "A" survives opening
    // and Cancel, and only Ok empties it.
    QCOMPARE(St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialEntry], std::string("A"));
    QVERIFY(!w->cboEntry->isEnabled() && !w->chkDial->isEnabled() && !w->chkHangUp->isEnabled());
    QCOMPARE(w->txtUsername->text(), QString());
    w->Cancel();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialEntry], std::string("A"));
    w = Open();
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::DialEntry], std::string());
    // The dial box is disabled without a phone book, yet Ok leaves its stored setting alone.
    QCOMPARE(St().PData[zvl::PD::DialWhenNeeded], std::string("True"));
  }

  void secureModeMismatchRetryThenCancelLeavesItOffAndEditable() {
    St().PData[zvl::PD::SecureMode] = "False";
    QPointer<zvl::frmCfGlobal> w = Open();
    w->chkSecureMode->setChecked(true);
    // The passphrase is asked for twice a round. "one" and "two" differ, Retry starts a second
    // round, "three" and "four" differ too, and Cancel ends it: four questions in all.
    f->fx.ui.passphraseAnswers = {"one", "two", "three", "four"};
    f->fx.ui.msgBoxAnswers = {zvl::mb::Retry, zvl::mb::Cancel};
    QTest::mouseClick(w->cmd[0], Qt::LeftButton);
    QVERIFY(!w.isNull());
    QCOMPARE(f->fx.ui.Count("AskPassphrase"), 4);
    QCOMPARE(f->fx.ui.asked[0].text,
             zvl::Lang(zvl::LangId::EnterPassphraseSecureModeConfiguration));
    QCOMPARE(St().PData[zvl::PD::SecureMode], std::string("False"));
    // The tick stays so that the user can try again, although the stored mode is still "False" and
    // no settings check has run.
    QVERIFY(w->chkSecureMode->isChecked());
    QVERIFY(w->cmd[0]->isEnabled() && w->frames[0]->isEnabled());
    QVERIFY(!St().SettingsApplying[1]);
    QVERIFY(f->checks.empty());
  }

  void secureModeSwitchedOnIsToldOnceTheEncryptedFileIsWritten() {
    St().PData[zvl::PD::SecureMode] = "False";
    // The settings check's save writes "ZVLConf.asc" in Secure Mode.
    f->fx.checker.Install([this](const std::string& s, bool, bool) {
      f->checks.emplace_back(s, false, false);
      // The file appears only if the mode already reads "True" when the check runs, so Ok has to
      // switch it on before calling the check.
      if (St().PData[zvl::PD::SecureMode] == "True")
        f->fx.dir.Write("ZVLConf.asc", "-----BEGIN PGP MESSAGE-----");
      return true;
    });
    St().DataDir = f->fx.dir.path();
    QPointer<zvl::frmCfGlobal> w = Open();
    w->chkSecureMode->setChecked(true);
    f->fx.ui.passphraseAnswers = {"same", "same"};
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().PData[zvl::PD::SecureMode], std::string("True"));
    QVERIFY(!St().ConfigPassphrase.empty());
    QCOMPARE(f->fx.ui.Count("MsgBox"), 1);
    // The two passphrase questions were recorded earlier in the same list, hence back() and not
    // the first element.
    QCOMPARE(f->fx.ui.asked.back().text, zvl::Lang(zvl::LangId::SecureModeOnNotice));
    QCOMPARE(f->fx.ui.asked.back().title, zvl::Lang(zvl::LangId::SecureModeSave));
    // Secure Mode that stays on says nothing more.
    w = Open();
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(f->fx.ui.Count("MsgBox"), 1);
  }

  void aNewLanguageIsStoredWithAMessage() {
    QPointer<zvl::frmCfGlobal> w = Open();
    w->cboLang->setCurrentIndex(w->cboLang->findText("de"));
    w->Ok();
    QTRY_VERIFY(w.isNull());
    // The code is stored in lower case although the file is called "zvll-De.dat".
    QCOMPARE(St().PData[zvl::PD::LanguageCode], std::string("de"));
    QCOMPARE(f->fx.ui.Count("MsgBox"), 1);
    QCOMPARE(f->fx.ui.asked[0].text, zvl::Lang(zvl::LangId::NewLanguageNextStart));
  }
};

QTEST_MAIN(FrmCfGlobalTest)
#include "qt_frm_cf_global.moc"
