// The message text of the book window offscreen: caret and selection counted in the book's
// CR LF text in both boxes, a reply to the clipboard by Ctrl+Y, Find selecting in the widget.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>

#include "bookwin/bookwin_fixture.h"
#include "bookwin/frm_book.h"
#include "core/cnf_cells.h"
#include "core/document_opener.h"
#include "core/main_window.h"
#include "core/window_menus.h"
#include "support/fake_clipboard.h"
#include "support/fake_program_windows.h"

using zvl::frmBook;
using zvl::St;

class FrmBookTextTest : public QObject {
  Q_OBJECT

  struct Window {
    zvl::test::BookWinFixture fx;
    zvl::test::FakeClipboard clipboard;
    zvl::test::FakeProgramWindows windows;
    zvl::QtBookWindows books;
    QPointer<frmBook> w;

    explicit Window(const std::string& text) {
      St().Windows = &windows;
      St().clipboard = &clipboard;
      St().documentWindows = &books;
      zvl::LoadMainWindowModel();
      for (int n : {92, 93, 94, 277, 278}) St().LangText[n] = "L" + std::to_string(n);
      if (!zvl::OpenDocument(fx.SaveBookFile("t.BK", text), false)) return;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* book = qobject_cast<frmBook*>(top); book && book->isVisible()) w = book;
    }
    ~Window() {
      if (w) delete w.data();
      St().Windows = nullptr;
      St().documentWindows = &zvl::NullDocumentWindows();
    }
    zvl::BookDocument& doc() { return *w->model().doc; }
  };

  static void SelectWidget(QTextCursor c, int from, int to, QWidget* box) {
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    if (auto* rich = qobject_cast<QTextEdit*>(box))
      rich->setTextCursor(c);
    else
      static_cast<QPlainTextEdit*>(box)->setTextCursor(c);
  }

 private slots:
  void aSelectionOverSeveralLinesIsCountedInTheCrLfTextOfBothBoxes() {
    Window t("ab\r\ncd\r\nef");
    QVERIFY(t.w);
    QTRY_COMPARE(t.w->rtbMessage->toPlainText(), QString("ab\ncd\nef"));
    SelectWidget(t.w->rtbMessage->textCursor(), 1, 7, t.w->rtbMessage);
    QCOMPARE(t.doc().selStart, 1u);
    QCOMPARE(t.doc().selLength, 8u);  // "b\r\ncd\r\ne"

    t.fx.ui.msgBoxAnswers = {zvl::mb::OK};
    t.w->mnuOption[1]->trigger();  // the plain box
    QVERIFY(t.doc().plainActive);
    QTRY_COMPARE(t.w->txtMessage->toPlainText(), QString("ab\ncd\nef"));
    SelectWidget(t.w->txtMessage->textCursor(), 3, 8, t.w->txtMessage);
    QCOMPARE(t.doc().selStart, 4u);
    QCOMPARE(t.doc().selLength, 6u);
  }

  void ctrlYQuotesTheClipboardAtTheCaret() {
    Window t("first\r\nlast");
    QVERIFY(t.w);
    auto& books = St().Cnf[zvl::CnfSec::Books];
    books[zvl::CnfBooks::QuotePrompt] = "False";
    books[zvl::CnfBooks::QuoteAlways] = "True";
    books[zvl::CnfBooks::QuoteChars] = "> ";
    books[zvl::CnfBooks::NewsReplyHeading] = "In $newsgroup, $name wrote:";
    t.clipboard.text =
        "From: Ann <ann@example.org>\nSubject: test\nNewsgroups: alt.a, alt.b\n\nHi all.\n";
    QTRY_COMPARE(t.w->rtbMessage->toPlainText(), QString("first\nlast"));
    SelectWidget(t.w->rtbMessage->textCursor(), 6, 6, t.w->rtbMessage);
    t.w->rtbMessage->setFocus();
    QTest::keyClick(t.w->rtbMessage, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(t.w->rtbMessage->toPlainText(),
             QString("first\nIn alt.a, Ann wrote:\n> Hi all.\n\nlast"));
    QCOMPARE(t.w->rtbMessage->textCursor().position(), 38);
    QCOMPARE(t.w->txtSubject->text(), QString("Re: test"));
    QCOMPARE(t.w->cboTo[0]->currentText(), QString("ann@example.org"));
    QCOMPARE(t.doc().txtHeaders[0], std::string("Newsgroups: alt.a,alt.b\r\nReferences: \r\n"));
    QVERIFY(t.doc().dirty);
    if (const char* shot = std::getenv("ZVL_BOOK_REPLY_SHOT")) t.w->grab().save(shot);
  }

  void findSelectsTheMatchInTheWidgetAndWrapsRound() {
    Window t("one\r\ntwo\r\nTWO");
    QVERIFY(t.w);
    QTRY_COMPARE(t.w->rtbMessage->toPlainText(), QString("one\ntwo\nTWO"));
    SelectWidget(t.w->rtbMessage->textCursor(), 9, 9, t.w->rtbMessage);
    t.fx.ui.inputAnswers = {{true, "two"}};
    t.w->rtbMessage->setFocus();
    QTest::keyClick(t.w->rtbMessage, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(t.w->rtbMessage->textCursor().selectedText(), QString("two"));
    QCOMPARE(t.w->rtbMessage->textCursor().selectionStart(), 4);
    QTest::keyClick(t.w->rtbMessage, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(t.w->rtbMessage->textCursor().selectionStart(), 8);
  }

  void theMenusOfferTheTextCommands() {
    Window t("");
    QVERIFY(t.w);
    QStringList all;
    for (QAction* menu : t.w->menuBar()->actions())
      if (menu->menu())
        for (QAction* a : menu->menu()->actions()) all << menu->text() + "/" + a->text();
    for (const char* item :
         {"&Edit/Copy Appen&d\tCtrl+D", "&Edit/Clear Boo&k",
          "&Message/Repl&y To Clipboard   [Ctrl-Y]", "&Tools/&View PGP Keyring...",
          "&Tools/Paste PGP &Key...", "&Options/&Set Signature..."})
      QVERIFY2(all.contains(item), item);
    if (const char* shot = std::getenv("ZVL_BOOK_TEXT_SHOT")) {
      QMenu* edit = t.w->menuBar()->actions()[1]->menu();
      edit->popup(t.w->mapToGlobal(QPoint(0, 0)));
      edit->grab().save(shot);
      edit->close();
    }
  }
};

QTEST_MAIN(FrmBookTextTest)
#include "qt_frm_book_text.moc"
