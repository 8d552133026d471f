// The message text of the book window offscreen: caret and selection counted in the book's
// CR LF text in both boxes, a reply to the clipboard by Ctrl+Y, Find selecting in the widget,
// the plain box's limit, Ctrl+A acting on the box it is pressed in, and a remailer typed into
// the remailer box key by key.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>

#include "bookwin/chain_editor.h"
#include "bookwin/frm_book.h"
#include "bookwin/qt_book_window.h"
#include "bookwin/reply_quote.h"
#include "core/cnf_cells.h"
#include "core/qt_window_edge.h"

using zvl::frmBook;
using zvl::St;
using Window = zvl::test::BookWindowOnScreen;

class FrmBookTextTest : public QObject {
  Q_OBJECT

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

  // Reply Via into a book window that is already open: the template and then the reply
  // reach the window through its inbox, and the window shows them as soon as the command ran.
  void aReplyHandedToAnOpenWindowShowsAtOnce() {
    Window t("old text");
    QVERIFY(t.w);
    auto& books = St().Cnf[zvl::CnfSec::Books];
    books[zvl::CnfBooks::QuotePrompt] = "False";
    books[zvl::CnfBooks::QuoteAlways] = "True";
    books[zvl::CnfBooks::QuoteChars] = "> ";
    books[zvl::CnfBooks::MailReplyHeading] = "$name wrote:";
    QTRY_COMPARE(t.w->rtbMessage->toPlainText(), QString("old text"));
    const std::string answer = t.fx.SaveBookFile("Answer.TBK", "");
    const std::string message = t.fx.dir
                                    .Write("reply.txt",
                                           "From: Ann <ann@example.org>\r\nSubject: test\r\n"
                                           "Message-ID: <m1@example.org>\r\n\r\nHi all.\r\n")
                                    .string();
    zvl::DocumentInbox& inbox = t.w->model().inbox;
    inbox.cboNymTag = answer;
    inbox.txtSubjectTag = message;
    inbox.cboNCTag = "0";
    inbox.tmrReload.Tag += "LY";
    inbox.tmrReload.SetEnabled(true);
    t.fx.clock.AdvanceMs(1000);  // the inbox's tick
    QVERIFY(inbox.tmrReload.Tag.empty());
    QCOMPARE(t.doc().txtSubject, std::string("Re: test"));
    QCOMPARE(t.w->txtSubject->text(), QString("Re: test"));
    QCOMPARE(t.w->cboTo[0]->currentText(), QString("ann@example.org"));
    QVERIFY(!t.doc().txtHeaders[0].empty());
    const QString headers = QString::fromStdString(t.doc().txtHeaders[0]).replace("\r\n", "\n");
    bool headersShown = false;
    for (const QPlainTextEdit* box : t.w->findChildren<QPlainTextEdit*>())
      headersShown = headersShown || box->toPlainText() == headers;
    QVERIFY(headersShown);
    QCOMPARE(t.w->rtbMessage->toPlainText(), QString("Ann wrote:\n> Hi all.\n\n"));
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

  // The plain box holds 31035 characters, a line break counted as two, whatever their bytes:
  // what goes past the limit is taken back in the box at once (from the end of the typing or
  // paste that brought it, the text after it kept), the status line says so, and the book
  // holds exactly what the box shows.
  void thePlainBoxItselfKeepsItsLimitInCharacters() {
    Window t("");
    QVERIFY(t.w);
    t.fx.ui.msgBoxAnswers = {zvl::mb::OK};
    t.w->mnuOption[1]->trigger();
    QVERIFY(t.doc().plainActive);
    QPlainTextEdit* box = t.w->txtMessage;
    box->setFocus();
    auto kept = [&] { QCOMPARE(t.doc().txtMessage, zvl::WithCrLf(zvl::U(box->toPlainText()))); };

    const QString accented(20000, QChar(0xE9));
    box->insertPlainText(accented);
    QCOMPARE(box->toPlainText(), accented);
    kept();
    QCOMPARE(t.w->lblStat->text(), QString("Status"));

    box->insertPlainText(QString(11034, 'a'));  // one short of the limit
    QTest::keyClick(box, Qt::Key_Return);       // a line break is two: it does not fit
    QCOMPARE(box->toPlainText().size(), 31034);
    QTest::keyClicks(box, "xy");
    QCOMPARE(box->toPlainText().size(), 31035);
    QVERIFY(box->toPlainText().endsWith("ax"));
    QCOMPARE(t.w->lblStat->text(), QString("L104"));
    kept();

    SelectWidget(box->textCursor(), 5, 8, box);
    box->insertPlainText("12345");  // three characters make room for three of five
    QCOMPARE(box->toPlainText().size(), 31035);
    QCOMPARE(box->toPlainText().mid(3, 7),
             QString(QChar(0xE9)).repeated(2) + "123" + QString(QChar(0xE9)).repeated(2));
    QVERIFY(box->toPlainText().endsWith("ax"));
    kept();
  }

  // Ctrl+A in the remailer box selects that box's text only: the message text keeps its caret
  // and the focus stays, so the next key typed goes into the remailer box, not over the draft.
  void ctrlASelectsOnlyTheBoxItIsPressedIn() {
    Window t("my draft");
    QVERIFY(t.w);
    QTRY_COMPARE(t.w->rtbMessage->toPlainText(), QString("my draft"));
    t.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t.w));
    QLineEdit* remailer = t.w->cboRemailer->lineEdit();
    t.w->cboRemailer->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "alp");
    QCOMPARE(remailer->text(), QString("alp"));
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_A);  // Ctrl let go first
    QCOMPARE(remailer->selectedText(), QString("alp"));
    QVERIFY(!t.w->rtbMessage->textCursor().hasSelection());
    QCOMPARE(t.doc().selLength, 0u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
    QCOMPARE(t.w->rtbMessage->toPlainText(), QString("my draft"));
    QCOMPARE(remailer->text(), QString("b"));

    // In the message text itself Ctrl+A is the window's Select All Text.
    t.w->rtbMessage->setFocus();
    QTest::keyClick(t.w->rtbMessage, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(t.w->rtbMessage->textCursor().selectedText(), QString("my draft"));
    if (const char* shot = std::getenv("ZVL_BOOK_SELECT_SHOT")) t.w->grab().save(shot);
  }

  // Keys reach the remailer box through its combo (the focus widget), as on a real desktop. In a
  // Cypherpunk chain the typed name becomes one hop that stays selected while the box keeps the
  // focus and the caret; in a Mixmaster chain typed characters and the arrows are swallowed.
  void aRemailerTypedKeyByKeyBecomesOneHop() {
    Window t("");
    QVERIFY(t.w);
    t.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t.w));
    QCOMPARE(t.doc().chainType, 0);
    QLineEdit* box = t.w->cboRemailer->lineEdit();
    t.w->cboRemailer->setFocus();
    for (QChar c : QString("alpha")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QCOMPARE(t.w->lstRemailers->count(), 2);  // the hop and the end line
    QCOMPARE(t.w->lstRemailers->item(0)->text().section(' ', 0, 0), QString("alpha"));
    QCOMPARE(t.w->lstRemailers->currentRow(), 0);
    QCOMPARE(box->text(), QString("alpha"));
    QCOMPARE(box->cursorPosition(), 5);
    QVERIFY(!box->hasSelectedText());
    QVERIFY(t.w->cboRemailer->hasFocus());
    if (const char* shot = std::getenv("ZVL_BOOK_TYPED_SHOT")) t.w->grab().save(shot);

    St().Cnf[zvl::CnfSec::Remailers][zvl::CnfRemailers::MixFolder] = "mix";
    zvl::MnuRTypeClick(t.w->model());  // the type switch clears the chain
    t.w->ShowModel();
    QCOMPARE(t.doc().chainType, 1);
    t.w->cboRemailer->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "beta");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(box->text(), QString());
    QCOMPARE(t.w->lstRemailers->count(), 1);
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
