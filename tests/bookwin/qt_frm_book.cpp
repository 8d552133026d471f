/*
 * Opens book windows through OpenDocument and checks what the user would see: title, text,
 * closing, printing and clicks. The windows are real widgets, while the program windows, the
 * questions and the queue run behind them are fakes reached through the shared state St(). The
 * first two tests install these by hand and the last two leave that to BookWindowOnScreen.
 * Whatever points at a test's local objects has to be taken out of St() before the test returns.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "bookwin/bookwin_fixture.h"
#include "bookwin/frm_book.h"
#include "bookwin/qt_book_window.h"
#include "core/document_opener.h"
#include "core/main_window.h"
#include "core/window_menus.h"
#include "platform/qt_printer.h"
#include "support/fake_program_windows.h"
#include "support/fake_queue_button_runner.h"

using zvl::frmBook;
using zvl::St;

class FrmBookTest : public QObject {
  Q_OBJECT

  // The window OpenDocument made for slot 0.
  static frmBook* Opened() {
    // Only a visible window counts, because a closed one can still exist for a while, hidden,
    // until its deletion is carried out.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* book = qobject_cast<frmBook*>(w); book && book->isVisible()) return book;
    return nullptr;
  }

 private slots:
  void openDocumentReachesTheWindowAndShowsTheBook() {
    zvl::test::BookWinFixture fx;
    zvl::test::FakeProgramWindows windows;
    St().Windows = &windows;
    zvl::LoadMainWindowModel();
    zvl::QtBookWindows books;
    St().documentWindows = &books;
    const std::string path =
        fx.SaveBookFile("letter.BK", "Dear reader,\r\nthe text.\r\n", {{5, "True"}});
    QVERIFY(zvl::OpenDocument(path, false));
    QPointer<frmBook> w = Opened();
    QVERIFY(w);
    // The title is waited for, as it may only be set once events have been processed.
    QTRY_COMPARE(w->windowTitle(), QString("letter - L121"));
    QCOMPARE(St().BookPaths[0], path);
    // The book keeps CR LF line ends, while the widget's text has a bare LF for each.
    QCOMPARE(w->rtbMessage->toPlainText(), QString("Dear reader,\nthe text.\n"));
    QVERIFY(w->cboNC->isVisible());  // Show Advanced is on in this book
    QCOMPARE(w->lstRemailers->count(), 1);
    if (const char* shot = std::getenv("ZVL_BOOK_SHOT")) w->grab().save(shot);

    // Opening the same book again brings this window forward; closing frees the slot.
    QVERIFY(zvl::OpenDocument(path, false));
    QCOMPARE(Opened(), w.data());
    books.Close(0, 0);
    // The slot is free as soon as Close returns, but the window object goes later, in the event
    // loop; the QPointer turns null when it does.
    QCOMPARE(St().BookPaths[0], std::string());
    QTRY_VERIFY(!w);
    St().Windows = nullptr;
    St().documentWindows = &zvl::NullDocumentWindows();
  }

  void closingWhileQueueingWaitsForTheRunBeforeTheWindowGoes() {
    zvl::test::BookWinFixture fx;
    zvl::test::FakeProgramWindows windows;
    St().Windows = &windows;
    auto& main = zvl::LoadMainWindowModel();
    zvl::QtBookWindows books;
    St().documentWindows = &books;
    QVERIFY(zvl::OpenDocument(fx.SaveBookFile("a.BK"), false));
    QPointer<frmBook> w = Opened();
    QVERIFY(w);
    QTRY_VERIFY(w->chkQue[0]->isEnabled());

    bool released = false, runSawClosed = false;
    // Held weakly, so that the test itself does not keep the document alive and the last check can
    // show that it was freed.
    std::weak_ptr<zvl::BookDocument> held;
    zvl::test::FakeQueueButtonRunner queueRun;
    St().bookwin.queueButtons = &queueRun;
    // Stands in for a long queue run: it marks slot 0 busy, starts the job timer and then
    // processes events until released. The close therefore happens while this call, made from the
    // button's click, is still on the stack.
    queueRun.run = [&](const std::shared_ptr<zvl::BookDocument>& doc, int) {
      held = doc;
      St().DocumentBusy[0][0] = 1;
      main.tmrDOS.SetEnabled(true);
      St().DosJobTag = "JOB";
      while (!released) QApplication::processEvents(QEventLoop::AllEvents, 10);
      runSawClosed = doc->closed;
    };
    // Fires inside the event loop of the fake run, not before it. Closing must hide the window,
    // free the slot and clear the job at once, yet leave the window object until the run has
    // returned.
    QTimer::singleShot(0, [&] {
      fx.ui.msgBoxAnswers = {zvl::mb::Yes};
      w->close();
      QVERIFY(w);  // still there: the run is on its stack
      QVERIFY(!w->isVisible());
      QCOMPARE(St().BookPaths[0], std::string());
      QCOMPARE(St().BookWindows[0], nullptr);
      QCOMPARE(St().DocumentBusy[0][0], 0);
      QVERIFY(!main.tmrDOS.Enabled());
      QCOMPARE(St().DosJobTag, std::string());
      released = true;
    });
    w->chkQue[0]->click();
    QVERIFY(released);
    // The run still had its document after the close and could see in it that the window was
    // closed.
    QVERIFY(runSawClosed);
    QTRY_VERIFY(!w);
    QVERIFY(held.expired());
    St().bookwin.queueButtons = nullptr;
    St().Windows = nullptr;
    St().documentWindows = &zvl::NullDocumentWindows();
  }

  // Each window has a printer, the system's default as the viewer's; Ctrl+P prints the message
  // text on the window's printer (a PDF file here in place of the default printer).
  void printTextGoesToTheWindowsPrinter() {
    zvl::test::BookWindowOnScreen t("to print\r\n");
    QVERIFY(t.w);
    QVERIFY(t.doc().printer);
    auto pdf = zvl::MakeQtPrinter(t.fx.Path("out.pdf"));
    t.doc().printer = pdf.get();
    // Forgets the questions asked so far, so the count below covers the printing alone.
    t.fx.ui.asked.clear();
    QTest::keyClick(t.w->rtbMessage, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(t.fx.ui.Count("MsgBox"), 0);
    // rfind with position 0 finds the mark only at the very start, so 0 means that the file begins
    // as a PDF.
    QCOMPARE(t.fx.dir.Read("out.pdf").rfind("%PDF", 0), 0u);
  }

  // A double click on the chain count counts twice: its second press arrives as a double-click
  // event, as the platform delivers it.
  void aDoubleClickOnTheChainCountAddsTwo() {
    zvl::test::BookWindowOnScreen t("", {{1, " 1"}, {5, "True"}});  // Mixmaster, Show Advanced
    QVERIFY(t.w);
    QTRY_VERIFY(t.w->lblChains->isVisible());
    QCOMPARE(t.w->lblChains->text(), QString("Chains: 1"));
    const QPointF at = QRectF(t.w->lblChains->rect()).center();
    const QPointF global = t.w->lblChains->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      // Qt reports the buttons still down after the event, so a release carries none.
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(t.w->lblChains, &e);
    }
    // The count starts at 1; the press makes it 2 and the double-click event 3, while the releases
    // add nothing.
    QCOMPARE(t.w->lblChains->text(), QString("Chains: 3"));
  }
};

QTEST_MAIN(FrmBookTest)
#include "qt_frm_book.moc"
