/*
 * Works the book window's header pickers, its three pages and its attachment list with simulated
 * keys and clicks, then compares the widgets with the model behind them. Each test builds an
 * Opened, which sets up the state, opens a saved book and closes the window again at the end. The
 * tests wait until the model reports slot 0 before they touch a widget. Where a test writes to the
 * document directly, it calls ShowModel to bring the change into the widgets.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QtTest>
#include <fstream>

#include "bookwin/attachments.h"
#include "bookwin/bookwin_fixture.h"
#include "bookwin/frm_book.h"
#include "core/document_opener.h"
#include "core/main_window.h"
#include "core/window_menus.h"
#include "support/fake_program_windows.h"

using zvl::frmBook;
using zvl::St;

// The book window's header pickers, pages and attachment list driven through its widgets.
class FrmBookFieldsTest : public QObject {
  Q_OBJECT

  struct Opened {
    // Members are destroyed in reverse order, so the fixture, with its state and timers, outlives
    // the fake windows and the book windows that use it.
    zvl::test::BookWinFixture fx;
    zvl::test::FakeProgramWindows windows;
    zvl::QtBookWindows books;
    QPointer<frmBook> w;
    Opened() {
      // The window hosts must be in place before OpenDocument, which makes the window through
      // them.
      St().Windows = &windows;
      St().documentWindows = &books;
      zvl::LoadMainWindowModel();
      St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::DoubleClickOpensWindow] = "1";
      St().LangText[zvl::LangId::AddCypherpunkRemailerFirst] =
          "Add Cypherpunk Remailer";  // the longest chain label
      zvl::OpenDocument(fx.SaveBookFile("a.BK"), false);
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* book = qobject_cast<frmBook*>(top); book && book->isVisible()) w = book;
    }
    ~Opened() {
      if (w) {
        // An unchanged document closes without a question about saving, which no test here has an
        // answer for.
        w->model().doc->dirty = false;
        w->close();
        // The closed window deletes itself later: let it go while the fixture's timers live.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
      // Both pointers lead to members of this object, so they are reset before those go.
      St().Windows = nullptr;
      St().documentWindows = &zvl::NullDocumentWindows();
    }
    template <typename T>
    T* Child(const char* name) {
      // Gives null when the window has no child of that type and name, so callers check it where a
      // clear failure matters.
      return w->findChild<T*>(name);
    }
  };

 private slots:
  void typingIntoThePickerWritesTheLineAndAColonShowsTheExistingOne() {
    Opened o;
    QVERIFY(o.w);
    QTRY_VERIFY(o.w->model().BookSlot() == 0);
    auto* picker = o.Child<QComboBox>("cboHeaders0");
    auto* box = o.Child<QPlainTextEdit>("txtHeaders0");
    QVERIFY(picker && box);
    picker->lineEdit()->setFocus();
    // The name is typed in small letters and comes out as "X-No-Archive", in the box as well as in
    // the picker.
    QTest::keyClicks(picker->lineEdit(), "x-no-archive: yes");
    QCOMPARE(box->toPlainText(), QString("X-No-Archive: yes\n"));
    QCOMPARE(picker->currentText(), QString("X-No-Archive: yes"));
    QCOMPARE(o.w->model().doc->txtHeaders[0], std::string("X-No-Archive: yes\r\n"));
    // Return ends the line and empties the picker, while the header stays in the box.
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
    QCOMPARE(picker->currentText(), QString());
    // With the colon the name is complete and matches the existing header whatever its case. Its
    // value is filled in and selected, so typing " no" replaces " yes" instead of adding a second
    // line.
    QTest::keyClicks(picker->lineEdit(), "X-NO-ARCHIVE:");
    QCOMPARE(picker->currentText(), QString("X-No-Archive: yes"));
    QCOMPARE(picker->lineEdit()->selectedText(), QString(" yes"));
    QTest::keyClicks(picker->lineEdit(), " no");
    QCOMPARE(box->toPlainText(), QString("X-No-Archive: no\n"));
  }

  void pagesCarryTheHeadersAndFullTextGivesTheMessageTheFrame() {
    Opened o;
    QVERIFY(o.w);
    QTRY_VERIFY(o.w->model().BookSlot() == 0);
    auto* box0 = o.Child<QPlainTextEdit>("txtHeaders0");
    auto* box1 = o.Child<QPlainTextEdit>("txtHeaders1");
    box0->setPlainText("X-A: 1\nX-B: 2\n");
    // Each page has a header box of its own; changing the page carries the text from one to the
    // other.
    o.w->tabBook->setCurrentIndex(1);
    QCOMPARE(box1->toPlainText(), QString("X-A: 1\nX-B: 2\n"));
    QVERIFY(o.w->fraBook[1]->isVisible());
    QVERIFY(!o.w->fraBook[0]->isVisible());
    const char* shot = std::getenv("ZVL_BOOK_SHOT");
    if (shot) o.w->grab().save(QString(shot) + "-extra.png");
    o.w->tabBook->setCurrentIndex(2);
    QVERIFY(o.w->rtbMessage->isVisible());
    QVERIFY(!o.w->cboTo[0]->isVisible());
    if (shot) o.w->grab().save(QString(shot) + "-full.png");
    // On the full text page the message starts higher than the bottom of the hidden To box, so it
    // has taken over the header area. Back on page 0 it must start below that box again.
    QVERIFY(o.w->rtbMessage->geometry().top() < o.w->cboTo[0]->geometry().bottom());
    o.w->tabBook->setCurrentIndex(0);
    QVERIFY(o.w->cboTo[0]->isVisible());
    QVERIFY(o.w->rtbMessage->geometry().top() > o.w->cboTo[0]->geometry().bottom());
    if (shot) o.w->grab().save(QString(shot) + "-message.png");

    // A double click in the Message page's header box opens the Extra page at the same place,
    // counted through the CR LF text.
    QTextCursor c = box0->textCursor();
    // In the widget "X-A: 1" and its line end take 7 places, and "X-" makes 9. In the book's text
    // the line end takes two, so the same spot is 10.
    c.setPosition(9);  // "X-B: 2", after "X-"
    const QPoint at = box0->cursorRect(c).center();
    QTest::mouseDClick(box0->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(o.w->tabBook->currentIndex(), 1);
    QCOMPARE(o.w->model().fields.page, 1);
    QVERIFY(o.w->model().fields.boxCaret[1].start >=
            10u);  // a CR LF before it: one more than the widget
  }

  void attachmentsAddAndClickBack() {
    Opened o;
    QVERIFY(o.w);
    QTRY_VERIFY(o.w->model().BookSlot() == 0);
    const std::string path = o.fx.Path("note.txt");
    std::ofstream(path) << "x";
    o.w->tabBook->setCurrentIndex(1);
    auto* list = o.Child<QListWidget>("lstAttach");
    auto* add = o.Child<QPushButton>("cmdAttach0");
    auto* clear = o.Child<QPushButton>("cmdAttach3");
    auto& d = *o.w->model().doc;
    d.txtAttach = path;
    d.cboEncode = 6;
    // The path and the encoding were set in the model only, so they have to be shown before the
    // Add button is pressed.
    o.w->ShowModel();
    add->click();
    // One row for the attachment and one for the end of the list; the end row is selected, ready
    // for the next one.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text().toStdString(), zvl::AttachmentLine(path, "Base64"));
    QCOMPARE(list->currentRow(), 1);
    // Emptied so that the path found after the click can only have come from the clicked row.
    d.txtAttach.clear();
    o.w->ShowModel();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QCOMPARE(d.txtAttach, path);
    QCOMPARE(d.cboEncode, 6);
    clear->click();
    // Only the end row is left, since the list always keeps it.
    QCOMPARE(list->count(), 1);
  }
};

// Supplies main with a QApplication and runs the private slots as tests. The .moc file is included
// below because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(FrmBookFieldsTest)
#include "qt_frm_book_fields.moc"
