// The key ring window on the offscreen platform, over a throwaway GnuPG home, with the real
// clipboard.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/qt_clipboard.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "pgp/frm_key_ring.h"
#include "pgp/key_choice.h"
#include "pgp/qt_key_windows.h"
#include "support/fake_program_windows.h"
#include "test_spgp_keys.h"

using namespace zvl;

// ChooseKey returns only when its window has closed, so each test hands its steps to WhenShown
// first and then calls ChooseKey. Checks inside the steps see the open window; those after the
// call see the result, the prompts recorded in fx->ui and the clipboard. The GnuPG keys are shared
// by the whole run, while the program state is new for each test.
class FrmKeyRingTest : public QObject {
  Q_OBJECT

  test::PgpKeys* keys = nullptr;
  std::unique_ptr<test::StateFixture> fx;
  QtKeyWindows keyWindows;

  // Runs `act` on the window once ChooseKey has shown it.
  void WhenShown(std::function<void(frmKeyRing&)> act) {
    // A timer polls because the window does not exist yet and the caller is about to block in its
    // modal loop, which still delivers timer events.
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, act] {
      if (auto* w = qobject_cast<frmKeyRing*>(QApplication::activeModalWidget())) {
        // Stopped before the steps run: they may process events themselves, and another tick would
        // start them a second time.
        timer->stop();
        timer->deleteLater();
        // The steps may close the window and so destroy it; the QPointer then reads as null
        // instead of dangling.
        QPointer<frmKeyRing> shown(w);
        act(*w);
        // A check that failed half-way must not leave the modal window waiting.
        if (shown && shown->isVisible()) shown->reject();
      }
    });
    timer->start();
  }

  std::string Id(const std::string& fpr) { return test::GnupgHome::KeyIdOf(fpr); }

  static std::string S(const QString& s) { return s.toStdString(); }

  QtClipboard clipboard;

  // Item rectangles are relative to the viewport, so the click goes there and not to the list
  // itself. The row has to be scrolled into view.
  static void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers mods) {
    QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
  }

 private slots:
  void initTestCase() { keys = &test::Keys(); }

  void init() {
    fx = std::make_unique<test::StateFixture>();
    keys->home->Activate();
    auto& s = St();
    s.PData[PD::PgpBackEnd] = "1";
    s.PData[PD::WorkFolder] = fx->dir.path().string();
    // Each text is "L" and its number, so a check can tell which text was shown.
    for (int n : {0, 27, 28, 92, 95, 415, 580, 583, 584}) s.LangText[n] = "L" + std::to_string(n);
    // St() gets pointers to members of the test object, which outlive every fx.
    s.pgp.keyWindows = &keyWindows;
    s.clipboard = &clipboard;
  }

  // Dropped here and not by the next init, where the assignment would build the new fixture before
  // destroying the old one.
  void cleanup() { fx.reset(); }

  void functionKeysWithShiftStayWithTheWindow() {
    test::FakeProgramWindows windows;
    St().Windows = &windows;
    WhenShown([](frmKeyRing& w) {
      // Both presses go to the same window, but only the plain F8 may reach the program, hence one
      // abort and not two.
      QTest::keyClick(&w, Qt::Key_F8, Qt::ShiftModifier);
      QTest::keyClick(&w, Qt::Key_F8);
      w.reject();
    });
    ChooseKey("", "");
    // Cleared before the check: a failed QCOMPARE returns at once and would leave St() pointing at
    // a local that is gone.
    St().Windows = nullptr;
    QCOMPARE(windows.aborts, 1);
  }

  void presetSelectsEveryMatchAndOkReturnsThem() {
    WhenShown([this](frmKeyRing& w) {
      QCOMPARE(w.windowTitle(), QString("L415"));
      QCOMPARE(w.List1->count(), 6);
      // Three of the six keys match "x.org": the remailer, revoked and disabled ones.
      QCOMPARE(w.List1->selectedItems().size(), 3);
      QVERIFY(w.lblMultiple->isVisible());
      QVERIFY(!w.cmdCancel->isVisible());
      QVERIFY(w.cmdCopyKey[0]->isEnabled());
      // The current item is the last one that matched; its properties are shown.
      std::string current = S(w.List1->currentItem()->text());
      std::string fpr;
      // The test does not rely on the list order, so it looks up which of the three keys is
      // current by the id that starts its row.
      for (const auto& f : {keys->remailer, keys->revoked, keys->disabled})
        if (current.rfind(Id(f), 0) == 0) fpr = f;
      QVERIFY(!fpr.empty());
      QCOMPARE(w.edProperties[kPropFingerprint]->text().remove(' ').toStdString(), fpr);
      QCOMPARE(w.edProperties[kPropType]->text(), QString("Public"));
      QCOMPARE(w.edProperties[kPropBits]->text(), QString("255"));
      QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    });
    std::string result = ChooseKey("L415", "x.org");
    // Each key's name stands in two quotes, so three keys give 6. The L matches the type of
    // std::count, as QCOMPARE wants equal types.
    QCOMPARE(std::count(result.begin(), result.end(), '"'), 6L);
    QVERIFY(result.find(Id(keys->remailer) + " ") != std::string::npos ||
            result.find(Id(keys->remailer) + "   ") != std::string::npos);
    QVERIFY(result.find("   \"") != std::string::npos);
    QVERIFY(result.find("\"Disabled <dis@x.org>\"") != std::string::npos);
  }

  void copyingTwoKeysFillsTheClipboardAndTheCloseBoxReturnsNothing() {
    // Old text is put in first, to show that copying replaces the clipboard and does not add to
    // it.
    QGuiApplication::clipboard()->setText("old contents");
    WhenShown([this](frmKeyRing& w) {
      ClickRow(w.List1, 0, Qt::NoModifier);
      ClickRow(w.List1, 2, Qt::ControlModifier);
      QCOMPARE(w.List1->selectedItems().size(), 2);
      QTest::mouseClick(w.cmdCopyKey[0], Qt::LeftButton);
      // Two keys are still selected at this point, yet closing the window has to return an empty
      // string.
      w.close();
    });
    QCOMPARE(ChooseKey("L415", ""), std::string());
    QCOMPARE(fx->ui.asked.size(), 1u);
    QCOMPARE(fx->ui.asked[0].text, std::string("2 L584"));
    QString clip = QGuiApplication::clipboard()->text();
    QCOMPARE(clip.count("-----BEGIN PGP PUBLIC KEY BLOCK-----"), 2);
    QVERIFY(!clip.contains("old contents"));
    QVERIFY(!clip.contains('\t'));
  }

  void findWithTheKeyboardAndDeleteAsksFirst() {
    // The answers are queued beforehand because the prompts come up while ChooseKey is blocking:
    // first the search text, then Cancel for the delete question.
    fx->ui.inputAnswers = {{true, "remailer@x"}};
    fx->ui.msgBoxAnswers = {mb::Cancel};
    WhenShown([this](frmKeyRing& w) {
      QTest::keyClick(w.List1, Qt::Key_F, Qt::ControlModifier);
      QCOMPARE(w.List1->selectedItems().size(), 1);
      QVERIFY(S(w.List1->currentItem()->text()).rfind(Id(keys->remailer), 0) == 0);
      QVERIFY(w.edProperties[kPropFingerprint]->text().remove(' ').toStdString() == keys->remailer);
      QTest::keyClick(w.List1, Qt::Key_Delete);
      QTest::keyClick(&w, Qt::Key_Escape);
    });
    QCOMPARE(ChooseKey("L415", ""), std::string());
    QCOMPARE(fx->ui.asked[0].kind, std::string("InputBox"));
    QCOMPARE(fx->ui.asked[1].text.substr(0, 4), std::string("L580"));
    // gpg exits with 0 only if it still finds the key, so the cancelled delete removed nothing.
    QCOMPARE(keys->home->Gpg({"--list-keys", keys->remailer}).exitStatus, 0);
  }

  void aClickOnTheCurrentItemAfterAFailedSearchShowsItAgain() {
    fx->ui.inputAnswers = {{true, "nobody-has-this"}};
    WhenShown([this](frmKeyRing& w) {
      QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
      QVERIFY(!w.cmdCopyKey[0]->isEnabled());
      QCOMPARE(w.edProperties[kPropFingerprint]->text(), QString());
      // The failed search clears the selection and the properties but keeps a current row.
      // Clicking that row changes no current item, so a window that reacts only to such changes
      // would stay blank.
      const int current = w.List1->currentRow();
      QVERIFY(current >= 0);
      ClickRow(w.List1, current, Qt::NoModifier);
      QCOMPARE(w.List1->selectedItems().size(), 1);
      QVERIFY(w.cmdCopyKey[0]->isEnabled());
      QVERIFY(w.cmdCopyKey[1]->isEnabled());
      QVERIFY(!w.edProperties[kPropFingerprint]->text().isEmpty());
      w.reject();
    });
    QCOMPARE(ChooseKey("L415", ""), std::string());
  }

  void aChoiceForSigningKeepsOneKeySelected() {
    St().pgp.ChooseKeyForSign = true;
    WhenShown([](frmKeyRing& w) {
      QCOMPARE(w.List1->count(), 2);
      QVERIFY(!w.lblMultiple->isVisible());
      ClickRow(w.List1, 0, Qt::NoModifier);
      // Ctrl would add a second row in the ordinary list; here it moves the selection to row 1.
      ClickRow(w.List1, 1, Qt::ControlModifier);
      QCOMPARE(w.List1->selectedItems().size(), 1);
      QCOMPARE(w.List1->currentRow(), 1);
      // Select All keeps one key too.
      QTest::keyClick(w.List1, Qt::Key_A, Qt::ControlModifier);
      QCOMPARE(w.List1->selectedItems().size(), 1);
      QTest::mouseDClick(w.List1->viewport(), Qt::LeftButton, Qt::NoModifier,
                         w.List1->visualItemRect(w.List1->item(1)).center());
    });
    std::string result = ChooseKey("Select Keys", "");
    QCOMPARE(std::count(result.begin(), result.end(), '"'), 2L);
    // ChooseKey resets the flag, so it holds for one choice and has to be set again before the
    // next.
    QVERIFY(!St().pgp.ChooseKeyForSign);
  }
};

QTEST_MAIN(FrmKeyRingTest)
#include "qt_frm_key_ring.moc"
