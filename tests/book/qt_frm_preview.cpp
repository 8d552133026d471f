#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>

#include "book/frm_preview.h"
#include "core/win_services.h"
#include "core/state.h"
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
    fx.dir.Write("ABCD0001.Q0",
                 "ZVL2_QMAIL\r\n\r\nOut\r\n\r\n\r\n\r\n\r\n\r\n\r\nTo: r@x.org\r\nSubject: s\r\n");
    fx.dir.Write("ABCD0001.Q1", "line one\r\nline two\r\n");
    zvl::ProgramWindows windows;
    St().Windows = &windows;
    zvl::InstallPreviewWindow();
    QVERIFY(bool(windows.ViewQueuedMessage));

    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<frmPreview*>(QApplication::activeModalWidget());
      QVERIFY(w);
      seen = true;
      QCOMPARE(w->windowTitle(), QString("T196 T309"));
      QCOMPARE(w->txtHeaders->toPlainText(), QString("To: r@x.org\nSubject: s\n"));
      QCOMPARE(w->rtbBody->toPlainText(), QString("line one\nline two\n"));
      QVERIFY(w->txtInfo->toPlainText().startsWith("T306:"));
      QVERIFY(!w->cmdPreview[0]->isEnabled());
      QVERIFY(!w->cmdPreview[1]->isEnabled());
      QCOMPARE(w->cmdPreview[2]->text(), QString("T308"));
      QCOMPARE(w->lblBody->text(), QString("T200:   (T204)"));
      QVERIFY(w->cmdOpen->isEnabled());
      w->cmdPreview[2]->click();
    });
    windows.ViewQueuedMessage((fx.dir / "ABCD0001").string(), "Q", "[Out]");
    QVERIFY(seen);
    QVERIFY2(!St().PData[zvl::PD::PreviewWidth].empty(), "the window's place is stored");
    St().Windows = nullptr;
  }

  void answersWithTheButtonPressedAndCancelsOnClose() {
    zvl::test::StateFixture fx;
    zvl::HopPreviewRequest r;
    r.kind = 0;
    r.stageTitle = "Stage 1/2";
    for (int button : {0, 1, 2, -1}) {
      QTimer::singleShot(0, [button] {
        auto* w = qobject_cast<frmPreview*>(QApplication::activeModalWidget());
        QVERIFY(w);
        if (button < 0)
          w->close();
        else
          w->cmdPreview[button]->click();
      });
      int answer = zvl::ShowHopPreviewWindow(r);
      QCOMPARE(answer, button < 0 ? 2 : button);
    }
  }

  void theTextViewerGetsTheFileAsOneArgument() {
    auto argv = zvl::TextViewerCommand("/tmp/a b;rm.Q1");
    QVERIFY(std::find(argv.begin(), argv.end(), "/tmp/a b;rm.Q1") != argv.end());
  }
};

QTEST_MAIN(FrmPreviewTest)
#include "qt_frm_preview.moc"
