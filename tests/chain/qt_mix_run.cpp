// A failing Mixmaster client shows the DOS error window with the command line; its details
// are the client's own output.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "chain/mix_run.h"
#include "core/frm_dos_error.h"
#include "core/shell_quote.h"
#include "mix_run_fixture.h"

class MixRunWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aFailingClientShowsTheDosErrorWindow() {
    zvl::test::MixRunSetup setup;
    // Opens the real window, so the label and details below are read from its own controls.
    setup.fx.ui.onDosError = [](const std::string& tag, const std::string& message) {
      zvl::frmDOSError::Run(tag, message);
    };
    QString label, details;
    // Queued before the call, because the timer fires once events are processed, which happens
    // while the window is open inside RunMixmaster. Clicking OK at the end lets that call return.
    QTimer::singleShot(0, this, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<zvl::frmDOSError*>(w); box && box->isVisible()) {
          label = box->lblMsg->text();
          box->chkDetails->click();
          details = box->txtDetails->toPlainText();
          box->cmdOK->click();
        }
    });
    std::string folder, error;
    // The chain asks for remailer 7 while the fixture's list holds one, so the client starts and
    // then fails. The result is an empty path with text 166 as the error.
    QCOMPARE(zvl::RunMixmaster(setup.message, "bob@example.org", "", "7\r\n", folder, error, 1),
             std::string());
    QCOMPARE(error, std::string("T166"));
    QVERIFY2(label.startsWith(QString::fromStdString(
                 "T442\nMIXPATH=" + zvl::ShellQuote(setup.mix.string()) + " " +
                 zvl::ShellQuote((setup.mix / "mixmaste").string()) + " -O ")),
             qPrintable(label));
    QVERIFY2(details.contains("no remailer has the number 7"), qPrintable(details));
  }
};

QTEST_MAIN(MixRunWindowTest)
#include "qt_mix_run.moc"
