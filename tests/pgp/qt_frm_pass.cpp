// The passphrase window offscreen: typing, Enter and Esc, hidden characters, the on-screen
// keyboard and chaff posted to the passphrase box.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "core/state.h"
#include "pgp/frm_pass.h"
#include "support/state_fixture.h"

using zvl::frmPass;

namespace {

frmPass* OpenWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<frmPass*>(w); p && p->isVisible()) return p;
  return nullptr;
}

}  // namespace

class FrmPassTest : public QObject {
  Q_OBJECT

  std::unique_ptr<zvl::test::StateFixture> fx;

  // Runs frmPass::Ask with `during` driving the open window from inside its modal loop.
  std::string AskWith(const std::function<void(frmPass*)>& during) {
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
      frmPass* w = OpenWindow();
      QVERIFY(w);
      during(w);
      ran = true;
    });
    std::string typed = frmPass::Ask("Type it.\r\nNow.");
    if (!ran) qWarning("the window did not open");
    return typed;
  }

  // A window of our own, shown and focused, for the keyboard and chaff.
  std::unique_ptr<frmPass> Shown() {
    auto w = std::make_unique<frmPass>();
    w->show();
    w->activateWindow();
    w->txtPass->setFocus();
    QApplication::processEvents();
    return w;
  }

  // Time passes in small steps, the posted keystrokes arriving between the ticks as they do
  // on the program's event loop.
  void Tick(int ms) {
    for (int i = 0; i < ms; i += 10) {
      fx->clock.AdvanceMs(10);
      QApplication::processEvents();
    }
  }

 private slots:
  void init() {
    fx = std::make_unique<zvl::test::StateFixture>();
    for (int n : {359, 360, 361, 362}) zvl::St().LangText[n] = "T" + std::to_string(n);
  }
  void cleanup() { fx.reset(); }

  void typingThenEnterReturnsTheTextHiddenAndOverwritten() {
    QLineEdit* box = nullptr;
    std::string typed = AskWith([&](frmPass* w) {
      box = w->txtPass;
      QCOMPARE(w->lblDirections->text(), QString("Type it.\nNow."));
      QCOMPARE(w->txtPass->echoMode(), QLineEdit::Password);  // first use: hidden
      QTest::keyClicks(w->txtPass, " my secret ");
      QTest::keyClick(w->txtPass, Qt::Key_Return);
    });
    QCOMPARE(typed, std::string(" my secret "));
    // The options went to their cells on unloading.
    QCOMPARE(zvl::St().PData[zvl::PD::PassHideTyping], std::string("True"));
    QCOMPARE(zvl::St().PData[zvl::PD::PassKeyboardStyleFirst], std::string("True"));
    QCOMPARE(zvl::St().PData[zvl::PD::PassVirtualBoard], std::string("0"));
    Q_UNUSED(box);
  }

  void okButtonAndEscape() {
    std::string typed = AskWith([](frmPass* w) {
      QTest::keyClicks(w->txtPass, "abc");
      w->cmdOK->click();
    });
    QCOMPARE(typed, std::string("abc"));
    typed = AskWith([](frmPass* w) {
      QTest::keyClicks(w->txtPass, "abc");
      QTest::keyClick(w->txtPass, Qt::Key_Escape);
    });
    QCOMPARE(typed, std::string());
    typed = AskWith([](frmPass* w) {
      QTest::keyClicks(w->txtPass, "abc");
      w->close();
    });
    QCOMPARE(typed, std::string());
  }

  void theKeyboardTypesAndNeverUnhides() {
    zvl::St().PData[zvl::PD::PassVirtualBoard] = "1";  // VBoard
    auto w = Shown();
    QVERIFY(w->lblKB->isVisible());
    QCOMPARE(w->txtPass->echoMode(), QLineEdit::Password);
    QVERIFY(w->lblKB->text().startsWith("1  2  3"));
    // The first key of the first row, left and right button; the space bar.
    QTest::mouseClick(w->lblKB, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseClick(w->lblKB, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseClick(w->lblSpace, Qt::LeftButton);
    QCOMPARE(w->txtPass->text(), QString("1! "));
    // Switching the keyboard off and on leaves the typing hidden.
    w->chkVBoard->click();
    w->chkVBoard->click();
    QCOMPARE(w->txtPass->echoMode(), QLineEdit::Password);
    w->chkHide->click();
    QCOMPARE(w->txtPass->echoMode(), QLineEdit::Normal);
    w->Unload();
    QCOMPARE(zvl::St().PData[zvl::PD::PassHideTyping], std::string("False"));
    QCOMPARE(zvl::St().PData[zvl::PD::PassVirtualBoard], std::string("1"));
    QVERIFY(!w->lblKB->text().contains('1'));
  }

  void aPressWhereTheRowHasNoKeyTakesTheSelectionAndTheFocus() {
    zvl::St().PData[zvl::PD::PassVirtualBoard] = "1";  // VBoard
    auto w = Shown();
    w->optStyle[2]->click();
    w->txtKeys->setText("aAbB");  // one row of two keys
    QTest::keyClicks(w->txtPass, "xy");
    w->chkSound->setFocus();
    QTRY_VERIFY(!w->txtPass->hasFocus());
    w->txtPass->selectAll();
    QTest::mouseClick(w->lblKB, Qt::LeftButton, Qt::NoModifier, QPoint(w->lblKB->width() - 2, 4));
    QCOMPARE(w->txtPass->text(), QString());
    QTRY_VERIFY(w->txtPass->hasFocus());
  }

  void chaffIsFilteredOutOfThePassphrase() {
    auto w = Shown();
    QTRY_VERIFY(w->ChaffArmed);
    w->chkChaf[0]->click();
    QCOMPARE(fx->ui.Count("MsgBox"), 1);  // the notice, once per opening
    QVERIFY(w->chkChaf[1]->isChecked());
    w->txtPass->setFocus();
    QTRY_VERIFY(w->ChaffArmed);
    for (int i = 0; i < 30; ++i) Tick(130);
    QCOMPARE(w->txtPass->text(), QString());
    // The user's own keys still arrive between the chaff.
    w->PendingChaff.clear();
    QTest::keyClicks(w->txtPass, "9");
    QCOMPARE(w->txtPass->text(), QString("9"));
    w->chkChaf[0]->click();
    w->chkChaf[0]->click();
    QCOMPARE(fx->ui.Count("MsgBox"), 1);
  }

  void unfilteredChaffFillsTheBoxAndIsEmptiedPast250() {
    auto w = Shown();
    w->chkChaf[0]->click();
    w->chkChaf[1]->click();  // Filter Chaff off again
    QVERIFY(!w->chkChaf[1]->isChecked());
    w->txtPass->setFocus();
    QTRY_VERIFY(w->ChaffArmed);
    for (int i = 0; i < 20; ++i) Tick(130);
    QVERIFY(w->txtPass->text().size() >= 15);
    w->txtPass->setText(QString(251, 'x'));
    Tick(130);
    QVERIFY(w->txtPass->text().size() < 10);
  }

  void aRealKeyLikeThePendingChaffIsTakenForIt() {
    auto w = Shown();
    w->chkChaf[0]->click();
    w->txtPass->setFocus();
    QTRY_VERIFY(w->ChaffArmed);
    w->PendingChaff = "k";
    QTest::keyClick(w->txtPass, Qt::Key_K, Qt::ShiftModifier);  // "K": taken for the chaff
    QCOMPARE(w->txtPass->text(), QString());
    QCOMPARE(w->PendingChaff, std::string());
    QTest::keyClick(w->txtPass, Qt::Key_K);  // the chaff keystroke itself now reaches the box
    QCOMPARE(w->txtPass->text(), QString("k"));
  }

  void chaffStopsWhileAnotherControlHasTheFocus() {
    auto w = Shown();
    w->chkChaf[0]->click();
    w->chkChaf[1]->click();
    w->chkSound->setFocus();
    QTRY_VERIFY(!w->ChaffArmed);
    for (int i = 0; i < 10; ++i) Tick(130);
    QCOMPARE(w->txtPass->text(), QString());
  }
};

QTEST_MAIN(FrmPassTest)
#include "qt_frm_pass.moc"
