// Print Text through the real printer layer, printing into a PDF file on the offscreen platform.
#include <QtTest>

#include "book/book_commands.h"
#include "core/state.h"
#include "platform/qt_printer.h"
#include "support/state_fixture.h"

using zvl::St;

class PrintTextTest : public QObject {
  Q_OBJECT

 private slots:
  void printsTheTextIntoAPdfFile() {
    zvl::test::StateFixture fx;
    std::string pdf = (fx.dir / "out.pdf").string();
    // The printer writes to this path instead of a device, and the document gets just a pointer to
    // it, so it has to outlive the command.
    auto printer = zvl::MakeQtPrinter(pdf);
    zvl::BookDocument doc;
    doc.slot = 0;
    St().BookPaths[0] = (fx.dir / "p.BK").string();
    doc.printer = printer.get();
    doc.txtMessage = "Line one\r\nLine two\r\n";
    doc.plainActive = true;
    zvl::MnuDiskClick(doc, zvl::disk::PrintText);
    QCOMPARE(fx.ui.Count("MsgBox"), 0);
    std::string bytes = fx.dir.Read("out.pdf");
    // Searching from position 0 backwards makes this a test of the file's first four bytes.
    QVERIFY(bytes.rfind("%PDF", 0) == 0);
  }

  void aFileThatCannotBeWrittenIsAnError() {
    zvl::test::StateFixture fx;
    // Making the printer succeeds even though the folder is missing. The failure shows when
    // printing, as a false result with a reason in the error text.
    auto printer = zvl::MakeQtPrinter((fx.dir / "no-such-folder" / "out.pdf").string());
    std::string error;
    QVERIFY(!printer->PrintText("text", "t", &error));
    QVERIFY(!error.empty());
  }
};

QTEST_MAIN(PrintTextTest)
#include "qt_print_text.moc"
