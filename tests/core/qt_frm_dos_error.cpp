/*
 * Tests the window that reports a failed command, with its short message and the command's output
 * on demand. Tag holds the path of the output file, which is read when the details are opened, so
 * it has to be set before that. The layout is checked in both forms, compact and opened, with
 * sizes converted to twips. The last test goes through the program's user interface and so covers
 * the modal call as a whole.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <fstream>

#include "core/dos_runner.h"
#include "core/frm_dos_error.h"
#include "core/qt_ui.h"
#include "core/state.h"

using zvl::frmDOSError;

class FrmDosErrorTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  std::string WriteFile(const char* name, const std::string& bytes) {
    std::string path = dir.filePath(name).toStdString();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when the path is returned. Binary mode keeps line ends and bells as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static int Twips(const QWidget& w, int px) { return px * 1440 / w.logicalDpiY(); }

 private slots:
  void startsCompactWithTheCallersMessage() {
    frmDOSError w;
    w.SetMessage("The command reported an error: \rpgp -kxa ***Passphrase***");
    QCOMPARE(w.windowTitle(), QString("DOS Error"));
    QCOMPARE(w.lblMsg->text(),
             QString("The command reported an error: \npgp -kxa ***Passphrase***"));
    QVERIFY(!w.txtDetails->isVisibleTo(&w));
    QVERIFY(w.chkDetails->isCheckable());
    // A tolerance of 30 twips is two pixels at 96 dpi, which leaves room for rounding to whole
    // pixels.
    QVERIFY(qAbs(Twips(w, w.height()) - (1992 - 336)) < 30);
    QVERIFY(qAbs(Twips(w, w.cmdOK->y()) - 1080) < 30);
  }

  void showDetailsReadsTheFirst31000CharactersWithoutBells() {
    std::string text(40000, 'x');
    text[0] = '\a';
    frmDOSError w;
    w.Tag = WriteFile("out.tmj", text);
    w.chkDetails->click();
    QVERIFY(w.txtDetails->isVisibleTo(&w));
    // The first 31000 of the 40000 characters are read and the bell among them is then removed,
    // which leaves 30999. Removing it before the cut would give 31000.
    QCOMPARE(w.txtDetails->toPlainText().size(), 30999);
    QVERIFY(!w.txtDetails->toPlainText().contains(QChar('\a')));
    QVERIFY(qAbs(Twips(w, w.height()) - (5736 - 336)) < 30);
    QVERIFY(qAbs(Twips(w, w.chkDetails->y()) - 4920) < 30);

    w.chkDetails->click();  // back to the compact form
    QVERIFY(!w.txtDetails->isVisibleTo(&w));
    QVERIFY(qAbs(Twips(w, w.cmdOK->y()) - 1080) < 30);
  }

  void longOutputLinesWrapInsteadOfScrollingSideways() {
    frmDOSError w;
    w.Tag = WriteFile("wide.tmj", std::string(2000, 'w') + "\r\nend\r\n");
    w.show();
    w.chkDetails->click();
    // Wrapping is worked out when the text is laid out at its real width, so the window must be on
    // screen and its events handled before the lines are counted.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    QVERIFY(!w.txtDetails->horizontalScrollBar()->isVisible());
    QTextLayout* layout = w.txtDetails->document()->firstBlock().layout();
    QVERIFY(layout && layout->lineCount() > 1);
  }

  void aFileThatIsGoneShowsEmptyDetails() {
    frmDOSError w;
    w.Tag = dir.filePath("gone.tmj").toStdString();
    w.ShowDetails(true);
    QVERIFY(w.chkDetails->isChecked());
    // A missing output file leaves the details empty and the box checked, without an error.
    QCOMPARE(w.txtDetails->toPlainText(), QString());
  }

  void theProgramsUiShowsTheWindowModallyAndOkClosesIt() {
    zvl::ResetState();
    zvl::QtUi ui;
    zvl::St().ui = &ui;
    bool seen = false;
    // ShowDosErrorWindow does not return until the window is closed, so the click is queued
    // beforehand and runs inside the modal event loop. Without it the test would hang.
    QTimer::singleShot(0, this, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<frmDOSError*>(w); box && box->isVisible()) {
          seen = box->lblMsg->text() == "message" && box->Tag == "/no/such.tmj";
          box->cmdOK->click();
        }
    });
    zvl::ShowDosErrorWindow("/no/such.tmj", "message");
    // ui is local to this test, so the global pointer is cleared before it goes out of scope.
    zvl::St().ui = nullptr;
    QVERIFY(seen);
  }
};

QTEST_MAIN(FrmDosErrorTest)
#include "qt_frm_dos_error.moc"
