/*
 * Tests the modal preview window by driving it from inside its own event loop. Calls that show it
 * block until a button or the close box ends them, so a test first queues a zero-delay timer whose
 * code finds the active modal widget, checks it and clicks. Other tests build frmPreview directly
 * and call Fill, which sets the boxes, labels and buttons from a request without any modal call.
 * The tests start with a StateFixture, and settings, language texts and body files go in before
 * the window reads them. Language texts of the form "T<number>" let an expected string show which
 * text was used.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>
#include <algorithm>

#include "book/frm_preview.h"
#include "book/qt_hop_preview_window.h"
#include "book/queue_files.h"
#include "core/state.h"
#include "core/win_services.h"
#include "core/window_menus.h"
#include "support/state_fixture.h"

using zvl::frmPreview;
using zvl::St;

class FrmPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void showsAQueuedMessageReadOnly() {
    zvl::test::StateFixture fx;
    for (int n : {196, 199, 200, 204, 306, 308, 309}) St().LangText[n] = "T" + std::to_string(n);
    // The .Q0 file has nine lines before its headers, and the header box must show just what
    // follows them. The .Q1 file beside it holds the body.
    fx.dir.Write("ABCD0001.Q0",
                 "ZVL2_QMAIL\r\n\r\nOut\r\n\r\n\r\n\r\n\r\n\r\n\r\nTo: r@x.org\r\nSubject: s\r\n");
    fx.dir.Write("ABCD0001.Q1", "line one\r\nline two\r\n");
    zvl::QtHopPreviewWindow preview;
    St().book.hopPreview = &preview;

    bool seen = false;
    // Must be queued before ViewQueuedMessage, which does not return while the window is open. A
    // failed check in here returns from the lambda alone, so the test goes on after it.
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<frmPreview*>(QApplication::activeModalWidget());
      QVERIFY(w);
      seen = true;
      QCOMPARE(w->windowTitle(), QString("T196 T309"));
      QCOMPARE(w->txtHeaders->toPlainText(), QString("To: r@x.org\nSubject: s\n"));
      QCOMPARE(w->rtbBody->toPlainText(), QString("line one\nline two\n"));
      QVERIFY(w->txtInfo->toPlainText().startsWith("T306:"));
      // A queued message is just looked at, so the two buttons that would carry on are disabled
      // and the third shows text 308 instead of the 307 seen for a stage.
      QVERIFY(!w->cmdPreview[0]->isEnabled());
      QVERIFY(!w->cmdPreview[1]->isEnabled());
      QCOMPARE(w->cmdPreview[2]->text(), QString("T308"));
      QCOMPARE(w->lblBody->text(), QString("T200:   (T204)"));
      QVERIFY(w->cmdOpen->isEnabled());
      // Ends the modal call, so it has to be the last step of the lambda.
      w->cmdPreview[2]->click();
    });
    zvl::ViewQueuedMessage((fx.dir / "ABCD0001").string(), "Q", "[Out]");
    // Without this the test would pass even if the timer code had never run.
    QVERIFY(seen);
    QVERIFY(zvl::LoadedPreviewWindow());
    // Answering hides the window but keeps it loaded, and its place is not stored yet. Unload does
    // both: it stores the width and drops the window.
    QVERIFY(St().PData[zvl::PD::PreviewWidth].empty());
    preview.Unload();
    QVERIFY(!zvl::LoadedPreviewWindow());
    QVERIFY2(!St().PData[zvl::PD::PreviewWidth].empty(),
             "the window's place is stored when it is unloaded");
  }

  // One window serves every call; its close box answers 2 and only hides it.
  void answersWithTheButtonPressedAndKeepsTheWindow() {
    zvl::test::StateFixture fx;
    zvl::HopPreviewRequest r;
    r.kind = 0;
    r.stageTitle = "Stage 1/2";
    frmPreview* first = nullptr;
    // The value -1 stands for the close box, which must give the same answer as button 2. It comes
    // second, so the later rounds also prove that closing did not destroy the window.
    for (int button : {0, -1, 1, 2}) {
      QTimer::singleShot(0, [button] {
        auto* w = qobject_cast<frmPreview*>(QApplication::activeModalWidget());
        QVERIFY(w);
        // The tag reads "Loaded" while the window waits for an answer and is empty again once the
        // call has returned.
        QCOMPARE(w->Tag(), std::string("Loaded"));
        if (button < 0)
          w->close();
        else
          w->cmdPreview[button]->click();
      });
      int answer = zvl::ShowHopPreviewWindow(r);
      QCOMPARE(answer, button < 0 ? 2 : button);
      QVERIFY(zvl::LoadedPreviewWindow());
      // The first round's window is remembered, and later rounds must get the same pointer back.
      if (!first) first = zvl::LoadedPreviewWindow();
      QCOMPARE(zvl::LoadedPreviewWindow(), first);
      QCOMPARE(first->Tag(), std::string());
      QVERIFY(!first->isVisible());
    }
    zvl::UnloadPreviewWindow();
    QVERIFY(!zvl::LoadedPreviewWindow());
  }

  // Captions, labels and buttons of the three display modes and two chain kinds.
  void fillsEachModeAndKind() {
    zvl::test::StateFixture fx;
    for (int n : {196, 197, 198, 199, 200, 201, 203, 204, 306, 307, 308, 469})
      St().LangText[n] = "T" + std::to_string(n);
    const std::string body = fx.dir.Write("body.txt", "line\r\n").string();
    struct Row {
      const char* name;
      int kind, mode;
      bool last;
      QString caption, bodyLabel, headersLabel, cancel;
      bool next, finish, headersShown;
    };
    // A last stage disables the Next button, while Finish stays enabled in these rows. The note
    // after the body label depends on the kind: T203 for a Cypherpunk stage, none for Mixmaster
    // and T204 without a chain. The empty body label of the decryption row is not compared.
    const Row rows[] = {
        {"cypherpunk stage", 0, 0, false, "T196 Cypherpunk - [S]", "T200:   (T203)",
         "T199:", "T307", true, true, true},
        {"mixmaster last stage", 1, 0, true, "T196 Mixmaster - [S]", "T200:", "T199:", "T307",
         false, true, true},
        {"no chain, last stage", -1, 0, true, "T196 S", "T200:   (T204)", "T199:", "T307", false,
         true, true},
        {"decryption result", -1, 2, false, "T196 S", "", "T469:", "T307", true, true, false},
    };
    // One window takes the rows in turn, so Fill must also undo what an earlier row set. Next,
    // disabled by the two last stages, has to be enabled again for the decryption result.
    frmPreview w;
    for (const Row& row : rows) {
      zvl::HopPreviewRequest r;
      r.stageTitle = "S";
      r.statusText = "st";
      r.kind = row.kind;
      r.displayMode = row.mode;
      r.lastStage = row.last;
      r.headerText = "To: a@b.org\r\n";
      r.bodyFile = body;
      w.Fill(r);
      QVERIFY2(w.windowTitle() == row.caption, row.name);
      QVERIFY2(w.lblHeaders->text() == row.headersLabel, row.name);
      QVERIFY2(w.cmdPreview[0]->isEnabled() == row.next, row.name);
      QVERIFY2(w.cmdPreview[1]->isEnabled() == row.finish, row.name);
      QVERIFY2(w.cmdPreview[2]->text() == row.cancel, row.name);
      // The window is never shown here, so isVisible() would be false for any box. isVisibleTo
      // tells whether the box would appear if the window did.
      QVERIFY2(w.txtHeaders->isVisibleTo(&w) == row.headersShown, row.name);
      if (row.mode == 2) {
        // In this mode the header box is hidden and the headers follow the status line in the info
        // box. The size is that of the body alone: 6 bytes give 1k.
        QCOMPARE(w.txtInfo->toPlainText(), QString("T197:      st    (1k)\nTo: a@b.org\n"));
      } else {
        QVERIFY2(w.lblBody->text() == row.bodyLabel, row.name);
        QVERIFY(w.txtInfo->toPlainText().startsWith(
            "T197:      st\nT198:      T199=13   T200=6   T201=21  (1k)\n"));
      }
      QCOMPARE(w.rtbBody->toPlainText(), QString("line\n"));
    }
  }

  // kb(n) = whole part of n / 1024 + 0.999, shown for the body in the decryption mode.
  void showsKilobytesRoundedUp() {
    zvl::test::StateFixture fx;
    St().LangText[zvl::LangId::Stage] = "S";
    struct Row {
      std::size_t bytes;
      const char* kb;
    };
    frmPreview w;
    // The sizes sit on both sides of a step. One byte gives 0.99998 and so 0k, two bytes give
    // 1.00095 and so 1k. In the same way 1025 bytes stay at 1k and 1026 reach 2k.
    for (const Row& row :
         {Row{0, "(0k)"}, Row{1, "(0k)"}, Row{2, "(1k)"}, Row{1025, "(1k)"}, Row{1026, "(2k)"}}) {
      zvl::HopPreviewRequest r;
      r.displayMode = 2;
      r.bodyFile =
          fx.dir.Write("b" + std::to_string(row.bytes), std::string(row.bytes, 'x')).string();
      w.Fill(r);
      QVERIFY2(w.txtInfo->toPlainText().contains(row.kb), std::to_string(row.bytes).c_str());
    }
    zvl::HopPreviewRequest none;  // no body file: size 0, Open disabled, total = headers + 2
    none.headerText = "abc";
    w.Fill(none);
    // The three blanks tie the 3 to the header size, since two blanks follow the total. That total
    // is 3 + 0 + 2 = 5.
    QVERIFY(w.txtInfo->toPlainText().contains("=3   "));
    QVERIFY(w.txtInfo->toPlainText().contains("=5  (1k)"));
    QVERIFY(!w.cmdOpen->isEnabled());
  }

  void splitsTheBodysHeadersIntoTheHeaderBox() {
    zvl::test::StateFixture fx;
    zvl::HopPreviewRequest r;
    r.headerText = "To: a@b.org\r\n";
    r.bodyFile = fx.dir.Write("packet", "Subject: x\r\n\r\ntext\r\n").string();
    // With this set, the lines of the body file up to its first blank line move to the header box,
    // ahead of the request's own headers. The blank line itself appears in neither box.
    r.headerSplit = true;
    frmPreview w;
    w.Fill(r);
    QCOMPARE(w.txtHeaders->toPlainText(), QString("Subject: x\nTo: a@b.org\n"));
    QCOMPARE(w.rtbBody->toPlainText(), QString("text\n"));
  }

  void usesTheBookFontForTheBody() {
    zvl::test::StateFixture fx;
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::TextFontName] = "Serif";
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::TextFontSize] = "13";
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::TextFontBold] = "True";
    // The font is taken from the settings in the constructor, as Fill is not called here, so the
    // settings must be in place before this line.
    frmPreview w;
    QCOMPARE(w.rtbBody->font().family(), QString("Serif"));
    QCOMPARE(w.rtbBody->font().pointSizeF(), 13.0);
    QVERIFY(w.rtbBody->font().bold());
  }

  // Arrow keys that would leave the body's text are swallowed; others move the cursor.
  void swallowsArrowKeysAtTheEdgesOfTheBody() {
    zvl::test::StateFixture fx;
    zvl::HopPreviewRequest r;
    // The text has no line break at its end, so the last cursor position lies on the line "two"
    // and Down has nowhere to go from there.
    r.bodyFile = fx.dir.Write("body", "one\r\ntwo").string();
    frmPreview w;
    w.Fill(r);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Counts the key presses that the body box passes up to its window. Qt hands a key event that
    // a widget ignores to its parent, so a swallowed key never arrives here. Returning false lets
    // the event go on as usual.
    struct Counter : QObject {
      int keys = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++keys;
        return false;
      }
    } reachedWindow;
    w.installEventFilter(&reachedWindow);
    auto* box = w.rtbBody;
    box->setFocus();
    box->moveCursor(QTextCursor::Start);
    // At the start of the text Left and Up lead out of it, while Right and Down still have
    // somewhere to go. At the end the answers are reversed.
    QVERIFY(zvl::ArrowLeavesText(*box, Qt::Key_Left));
    QVERIFY(zvl::ArrowLeavesText(*box, Qt::Key_Up));
    QVERIFY(!zvl::ArrowLeavesText(*box, Qt::Key_Right));
    QVERIFY(!zvl::ArrowLeavesText(*box, Qt::Key_Down));
    for (auto key : {Qt::Key_Left, Qt::Key_Up}) {
      QTest::keyClick(box, key);
      QCOMPARE(box->textCursor().position(), 0);
    }
    QTest::keyClick(box, Qt::Key_Right);
    QCOMPARE(box->textCursor().position(), 1);
    box->moveCursor(QTextCursor::End);
    const int end = box->textCursor().position();
    for (auto key : {Qt::Key_Right, Qt::Key_Down}) {
      QTest::keyClick(box, key);
      QCOMPARE(box->textCursor().position(), end);
    }
    // Covers the five keys clicked above: the four swallowed at the edges and the one that moved
    // the cursor.
    QCOMPARE(reachedWindow.keys, 0);
    QVERIFY(zvl::ArrowLeavesText(*box, Qt::Key_Right));
    QVERIFY(zvl::ArrowLeavesText(*box, Qt::Key_Down));
    QVERIFY(!zvl::ArrowLeavesText(*box, Qt::Key_Up));
    QVERIFY(!zvl::ArrowLeavesText(*box, Qt::Key_Left));
  }

  void theTextViewerGetsTheFileAsOneArgument() {
    // The path holds a blank and a semicolon, which a shell would split on. It must come out as
    // one whole element of the argument list.
    auto argv = zvl::TextViewerCommand("/tmp/a b;rm.Q1");
    QVERIFY(std::find(argv.begin(), argv.end(), "/tmp/a b;rm.Q1") != argv.end());
  }
};

QTEST_MAIN(FrmPreviewTest)
#include "qt_frm_preview.moc"
