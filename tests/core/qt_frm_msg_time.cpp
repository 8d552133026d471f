/*
 * Drives the timed message box through its real widgets while a manual clock stands in for time,
 * so a 30 second count takes no real waiting. Showing the box blocks in a modal loop, so a test
 * hands RunWith a callback that is queued beforehand and runs inside that loop, where it reads
 * captions, advances the clock and clicks. The answer is compared after the loop has ended. The
 * clock has to be in the shared state before a box opens, which init sees to.
 */
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "core/frm_msg_time.h"
#include "core/qt_ui.h"
#include "core/state.h"
#include "core/timed_msgbox.h"
#include "platform/manual_clock.h"

using zvl::frmMsgTime;
using zvl::TimedBoxAnswer;
using zvl::TimedBoxRequest;

namespace {

// Looks for a visible box among the top-level widgets, so one that is hidden but not yet deleted
// is passed over. Returns null when none is showing.
frmMsgTime* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<frmMsgTime*>(w); box && box->isVisible()) return box;
  return nullptr;
}

// `defaultButton` counts from 1, as does the button in the answer, while the cmdTime array counts
// from 0: default 2 is cmdTime[1].
TimedBoxRequest Request(int buttons, int defaultButton, int seconds) {
  TimedBoxRequest r;
  r.message = "Message";
  r.title = "Title";
  r.buttons = buttons;
  r.defaultButton = defaultButton;
  r.seconds = seconds;
  return r;
}

}  // namespace

class FrmMsgTimeTest : public QObject {
  Q_OBJECT

  zvl::ManualClock clock;
  // Set from inside the modal loop and read after it, so a test can tell a box ended by its
  // callback from one that RunWith had to close or never found.
  bool leftOpen = false;

  // Runs `show` modally; `during` drives the open box (from inside the modal loop) and must
  // end it. A box it leaves open is closed by its default button and marks the test failed.
  TimedBoxAnswer RunWith(const std::function<TimedBoxAnswer()>& show,
                         const std::function<void(frmMsgTime*)>& during) {
    leftOpen = false;
    // Queued before `show` because `show` does not return until the box ends; the timer fires once
    // the modal loop handles events. The captured references stay valid as long as that happens
    // before RunWith returns.
    QTimer::singleShot(0, this, [&] {
      frmMsgTime* box = OpenBox();
      if (!box) {
        leftOpen = true;
        return;
      }
      QPointer<frmMsgTime> alive = box;  // `during` may delete the box
      during(box);
      // A failed QVERIFY or QCOMPARE in `during` returns from the callback alone and skips its
      // closing click. Without this step the modal loop would then wait forever, since nobody
      // advances the manual clock. `alive` is tested first because the box may be gone.
      if (alive && alive->isVisible() && OpenBox() == box) {
        leftOpen = true;
        box->Model().Click(box->Model().DefaultIndex());
      }
    });
    return show();
  }

  TimedBoxAnswer RunBox(const TimedBoxRequest& r, const std::function<void(frmMsgTime*)>& during) {
    return RunWith([&] { return frmMsgTime::Run(r); }, during);
  }

 private slots:
  void init() {
    zvl::ResetState();
    // Set after the reset so that the reset cannot undo it. The same clock object serves all the
    // tests and keeps its time, so tests rely on elapsed time and not on absolute values.
    zvl::St().clock = &clock;
    zvl::St().timers = &clock;
  }
  // Some tests store the address of a local QtUi in the state; resetting here keeps it from being
  // used after they return.
  void cleanup() { zvl::ResetState(); }

  // The readings fall at 0, 50, 1050, 29050 and 30050 ms. The number is absent until the clock
  // first moves, and at [1] the box is still open; reaching [0] ends it with `answered` false.
  void countDownEndsWithTheDefaultButton() {
    QStringList seen;
    auto a = RunBox(Request(0, 1, 30), [&](frmMsgTime* box) {
      seen << box->cmdTime[0]->text();
      clock.AdvanceMs(50);
      seen << box->cmdTime[0]->text();
      clock.AdvanceMs(1000);
      seen << box->cmdTime[0]->text();
      clock.AdvanceMs(28000);
      seen << box->cmdTime[0]->text();
      QVERIFY(box->isVisible());
      clock.AdvanceMs(1000);
      seen << box->cmdTime[0]->text();
    });
    QVERIFY(!leftOpen);
    QCOMPARE(seen, QStringList({"&OK", "&OK  [30]", "&OK  [29]", "&OK  [1]", "&OK  [0]"}));
    QCOMPARE(a.button, 1);
    QCOMPARE(a.answered, false);
  }

  void clickAnswers() {
    auto a = RunBox(Request(5, 2, 90), [&](frmMsgTime* box) {
      QCOMPARE(box->cmdTime[0]->text(), QString("&Retry"));
      QCOMPARE(box->cmdTime[1]->text(), QString("&Cancel"));
      QVERIFY(!box->cmdTime[2]->isVisible());
      QVERIFY(box->cmdTime[1]->isDefault());
      // After 3050 ms three whole seconds are gone, 90 - 3 = 87. The count stands on the default
      // button, although the other one is clicked.
      clock.AdvanceMs(3050);
      QCOMPARE(box->cmdTime[1]->text(), QString("&Cancel  [87]"));
      QTest::mouseClick(box->cmdTime[0], Qt::LeftButton);
    });
    QVERIFY(!leftOpen);
    QCOMPARE(a.button, 1);
    QCOMPARE(a.answered, true);
  }

  // Kind 4 shows two buttons, so default 3 becomes 2, and that is the answer when the 5 seconds
  // run out.
  void defaultIsLoweredToTheLastShownButton() {
    auto a = RunBox(Request(4, 3, 5), [&](frmMsgTime* box) {
      QVERIFY(box->cmdTime[1]->isDefault());
      // No widget may have the focus if the window is not active, so a null focus widget is
      // accepted as well.
      QVERIFY(box->cmdTime[1]->hasFocus() || QApplication::focusWidget() == nullptr);
      clock.AdvanceMs(6000);
    });
    QVERIFY(!leftOpen);
    QCOMPARE(a.button, 2);
    QCOMPARE(a.answered, false);
  }

  void enterChoosesTheDefault() {
    // The key goes to the box and not to a button, so it is the box that must pass Enter on to its
    // default.
    auto a =
        RunBox(Request(3, 2, 0), [&](frmMsgTime* box) { QTest::keyClick(box, Qt::Key_Return); });
    QVERIFY(!leftOpen);
    QCOMPARE(a.button, 2);
    QCOMPARE(a.answered, true);
  }

  void escapeStopsTheCountDown() {
    auto a = RunBox(Request(1, 1, 30), [&](frmMsgTime* box) {
      // 5050 ms take the count from 30 to 25. After Escape, another 120 seconds must neither
      // change that caption nor end the box.
      clock.AdvanceMs(5050);
      QTest::keyClick(box, Qt::Key_Escape);
      clock.AdvanceMs(120000);
      QVERIFY(box->isVisible());
      QCOMPARE(box->cmdTime[0]->text(), QString("&OK  [25]"));
      QVERIFY(!box->Model().CountingDown());
      QTest::mouseClick(box->cmdTime[1], Qt::LeftButton);
    });
    QVERIFY(!leftOpen);
    QCOMPARE(a.button, 2);
    QCOMPARE(a.answered, true);
  }

  void closeBoxIsRefused() {
    auto a = RunBox(Request(0, 1, 0), [&](frmMsgTime* box) {
      // close() returns false when the close event is refused, so the box has to be ended by a
      // button.
      QVERIFY(!box->close());
      QVERIFY(box->isVisible());
      QTest::mouseClick(box->cmdTime[0], Qt::LeftButton);
    });
    QVERIFY(!leftOpen);
    QCOMPARE(a.button, 1);
  }

  void customCaptionKeepsTextBeforeBracket() {
    TimedBoxRequest r = Request(0, 3, 10);
    // Own captions replace the standard ones, and the empty second one hides its button without
    // renumbering the third. "Wait [later]" is cut before the bracket and its blank, then gets the
    // count: "Wait  [10]".
    r.caption1 = "Go";
    r.caption2 = "";
    r.caption3 = "Wait [later]";
    auto a = RunBox(r, [&](frmMsgTime* box) {
      QVERIFY(!box->cmdTime[1]->isVisible());
      QVERIFY(box->cmdTime[2]->isVisible());
      clock.AdvanceMs(50);
      QCOMPARE(box->cmdTime[2]->text(), QString("Wait  [10]"));
      clock.AdvanceMs(10000);
    });
    QVERIFY(!leftOpen);
    QCOMPARE(a.button, 3);
  }

  void checkBoxState() {
    TimedBoxRequest r = Request(0, 1, 0);
    r.checkText = "Don't show again";
    r.checkValue = 1;
    auto a = RunBox(r, [&](frmMsgTime* box) {
      QVERIFY(box->chkTime->isVisible());
      QVERIFY(box->chkTime->isChecked());
      QTest::mouseClick(box->chkTime, Qt::LeftButton);
      QTest::mouseClick(box->cmdTime[0], Qt::LeftButton);
    });
    QCOMPARE(a.checkValue, 0);
    // Without a text the check box is hidden, and the value passed in comes back as it was.
    r.checkText.clear();
    a = RunBox(r, [&](frmMsgTime* box) {
      QVERIFY(!box->chkTime->isVisible());
      QTest::mouseClick(box->cmdTime[0], Qt::LeftButton);
    });
    QCOMPARE(a.checkValue, 1);  // unchanged
  }

  void messageIsPlainTextAndLaidOut() {
    TimedBoxRequest r = Request(2, 1, 0);
    r.message = "<b>not bold</b>\r\nsecond line";
    auto a = RunBox(r, [&](frmMsgTime* box) {
      QCOMPARE(box->lblMsg->textFormat(), Qt::PlainText);
      QCOMPARE(box->lblMsg->text(), QString("<b>not bold</b>\nsecond line"));
      QVERIFY(box->lblMsg->isVisible());
      const int dpi = box->logicalDpiX();
      // Sizes are given in twips, 1440 to the inch. At 96 dpi, 5712 twips are 380 whole pixels and
      // the 1920 between buttons are 128; the tolerances absorb rounding.
      QVERIFY(box->width() >= (5280 + 432) * dpi / 1440 - 1);
      // Three buttons: the middle one centred, the others 1920 twips to each side.
      const int mid = box->cmdTime[1]->geometry().center().x();
      QVERIFY(qAbs(mid - box->width() / 2) <= 2);
      QVERIFY(qAbs(box->cmdTime[1]->x() - box->cmdTime[0]->x() - 1920 * dpi / 1440) <= 2);
      QVERIFY(qAbs(box->cmdTime[2]->x() - box->cmdTime[1]->x() - 1920 * dpi / 1440) <= 2);
      QVERIFY(qAbs(box->lblMsg->geometry().center().x() - box->width() / 2) <= 2);
      QTest::mouseClick(box->cmdTime[2], Qt::LeftButton);
    });
    QCOMPARE(a.button, 3);
  }

  void logicEntryAsksTheWindowThroughTheUi() {
    zvl::QtUi ui;
    zvl::St().ui = &ui;
    // The three variables start with values other than the expected ones, so a result that is
    // never written back fails the test.
    int check = 1;
    bool answered = true;
    int b = 0;
    RunWith(
        [&] {
          b = zvl::TimedMsgBox("Text", 0, "T", 4, 1, 20, "", "", "", "Switch off", check, answered);
          return TimedBoxAnswer{};
        },
        [&](frmMsgTime* box) {
          QCOMPARE(box->windowTitle(), QString("T"));
          QTest::mouseClick(box->chkTime, Qt::LeftButton);
          clock.AdvanceMs(20050);
        });
    QVERIFY(!leftOpen);
    QCOMPARE(b, 1);
    QCOMPARE(check, 0);
    QCOMPARE(answered, false);
  }

  // Deleting the box inside its own modal loop must still let the call return: the default button
  // 2 comes back and `check` keeps its value.
  void windowUnloadedFromOutside() {
    zvl::QtUi ui;
    zvl::St().ui = &ui;
    int check = 1;
    bool answered = true;
    int b = 0;
    RunWith(
        [&] {
          b = zvl::TimedMsgBox("Text", 0, "T", 3, 2, 0, "", "", "", "", check, answered);
          return TimedBoxAnswer{};
        },
        [&](frmMsgTime* box) { delete box; });
    QCOMPARE(b, 2);
    QCOMPARE(check, 1);
    QCOMPARE(answered, true);
  }

  // Every kind of box asked without a title of its own shows the program's title; the window
  // system would otherwise name the box after the program file.
  void boxesWithoutATitleShowTheProgramsTitle() {
    zvl::QtUi ui;
    zvl::St().ui = &ui;
    QStringList titles;
    // Must be called before the box it is to close, since that call blocks. It takes the active
    // modal widget because the message and input boxes are of different classes.
    auto closeNext = [&] {
      QTimer::singleShot(0, this, [&] {
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY(w);
        titles << w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w))
          box->done(QMessageBox::Ok);
        else if (auto* input = qobject_cast<QInputDialog*>(w))
          input->reject();
      });
    };
    closeNext();
    ui.MsgBox("Text", zvl::mb::OKOnly, "");
    closeNext();
    std::string value;
    ui.InputBox("Prompt", "", value);
    RunWith(
        [&] {
          TimedBoxRequest r = Request(0, 1, 0);
          r.title.clear();
          return frmMsgTime::Run(r);
        },
        [&](frmMsgTime* box) {
          titles << box->windowTitle();
          box->Model().Click(0);
        });
    QCOMPARE(titles, QStringList({"Zorvel", "Zorvel", "Zorvel"}));
    closeNext();
    ui.MsgBox("Text", zvl::mb::OKOnly, "Own");
    QCOMPARE(titles.last(), QString("Own"));
  }

  // Text and pattern alternate between the bars. Semicolons become blanks, *.* becomes *, a
  // pattern already in the text is not doubled, and an empty text is replaced by its pattern.
  void fileFilters() {
    QCOMPARE(zvl::QtFileFilters("Text (*.txt)|*.txt|All (*.*)|*.*"),
             QStringList({"Text (*.txt)", "All (*)"}));
    QCOMPARE(zvl::QtFileFilters("Books|*.bk;*.tbk|Keys|*.asc"),
             QStringList({"Books (*.bk *.tbk)", "Keys (*.asc)"}));
    QCOMPARE(zvl::QtFileFilters(""), QStringList());
    QCOMPARE(zvl::QtFileFilters("|*.x"), QStringList({"*.x (*.x)"}));
  }
};

QTEST_MAIN(FrmMsgTimeTest)
#include "qt_frm_msg_time.moc"
