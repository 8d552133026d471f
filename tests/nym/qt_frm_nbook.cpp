#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "core/cnf_cells.h"
#include "core/document_opener.h"
#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/qt_clipboard.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "nym/frm_nbook.h"
#include "nym_book_fixture.h"
#include "support/fake_program_windows.h"

using zvl::St;
namespace PD = zvl::PD;

namespace {

QAction* MenuItem(QWidget* w, const QString& menu, const QString& caption) {
  for (QAction* top : w->findChild<QMenuBar*>()->actions()) {
    if (top->text() != menu || !top->menu()) continue;
    for (QAction* a : top->menu()->actions())
      if (a->text().section('\t', 0, 0) == caption) return a;
  }
  return nullptr;
}

// A script whose box for the build (any text but the closing question) waits in a nested
// event loop, during which `duringBox` runs.
struct NestedBoxUi : zvl::test::ScriptedUi {
  std::function<void()> duringBox;
  int MsgBox(const std::string& text, int style, const std::string& title) override {
    if (text == "L440" || !duringBox) return ScriptedUi::MsgBox(text, style, title);
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      auto step = std::move(duringBox);
      step();
      loop.quit();
    });
    loop.exec();
    return zvl::mb::OK;
  }
};

// Fresh state, the window hooks installed, and a saved book with notes in slot 0.
struct Setup {
  zvl::test::NymBookFixture fx;
  NestedBoxUi ui;
  zvl::test::FakeProgramWindows windows;
  zvl::QtClipboard clipboard;
  zvl::QtNymBookWindows nymBooks;
  Setup() {
    auto& s = St();
    s.ui = &ui;
    s.clipboard = &clipboard;
    fx.pump.onPump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
    for (int n : {110, 119, 127, 134, 136, 137, 254, 255, 274, 440, 441})
      s.LangText[n] = "L" + std::to_string(n);
    zvl::LoadMainWindowModel();
    s.Windows = &windows;
    s.documentWindows = &nymBooks;
    zvl::NymBook book;
    book.notes = "first notes";
    zvl::test::RecordingNymBookView v;
    zvl::SaveNymBook(book, v, fx.Path("a.NBK"));
  }
  ~Setup() {
    for (int slot = 0; slot < 10; ++slot) delete zvl::frmNBook::InSlot(slot);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    St().Windows = nullptr;
    St().documentWindows = &zvl::NullDocumentWindows();
    St().main.reset();
  }
  // Opens the book through the document windows and waits for its first activation.
  zvl::frmNBook* Open(int slot = 0, const std::string& name = "a.NBK") {
    St().NymBookPaths[slot] = fx.Path(name);
    St().documentWindows->Create(1, slot);
    zvl::frmNBook* w = zvl::frmNBook::InSlot(slot);
    for (int i = 0; w && w->model.WindowSlot != slot && i < 250; ++i) QTest::qWait(20);
    return w;
  }
};

}  // namespace

class NymBookWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // The empty nym book the program ships, from which a user starts a nym account, opens in
  // the window (it stays open) with Update Nym Registry ticked.
  void theShippedNymBookOpensWithUpdateNymRegistryOn() {
    Setup s;
    std::filesystem::copy_file(
        std::filesystem::path(ZVL_SOURCE_DIR) / "data" / "Books" / "Nyms" / "Default.NBK",
        s.fx.Path("Default.NBK"));
    zvl::frmNBook* w = s.Open(1, "Default.NBK");
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(MenuItem(w, "&Options", "Update &Nym Registry")->isChecked());
    QVERIFY(!MenuItem(w, "&Options", "Show &Advanced")->isChecked());
    QCOMPARE(St().NymBookPaths[1], s.fx.Path("Default.NBK"));
  }

  void opensItsBookAndLeavesOtherKindsAlone() {
    Setup s;
    zvl::frmNBook* w = s.Open(2);
    QVERIFY(w);
    QCOMPARE(w->txtNotes->toPlainText(), QString("first notes"));
    QCOMPARE(w->lstRemailers->item(0)->text().section(' ', 0, 0), QString("Nym-Server"));
    s.nymBooks.Create(0, 3);
    QVERIFY(!zvl::frmNBook::InSlot(3));
    if (const QString shot = qEnvironmentVariable("ZVL_NBOOK_SHOT"); !shot.isEmpty()) {
      // A look at an active block with the advanced controls and the directive editor open.
      auto& e = w->model.editor;
      e.OptionClick(zvl::NymOption::ShowAdvanced);
      e.chkUpRB = 1;
      e.TabNymClick(zvl::NymTab::ReplyBlocks);
      e.chkActive = 1;
      e.ChkActiveClick();
      e.ChooseRemailer("alpha");
      e.SelectHop(1);
      e.ToggleDirectiveEditor();
      w->Sync();
      w->resize(w->minimumSize() * 2.4);
      w->grab().save(shot);
      w->tabNym->setCurrentIndex(zvl::NymTab::Account);
      w->grab().save(QString(shot).replace(".png", "-account.png"));
    }
  }

  // At its first size the Reply-Blocks tab shows several hops and nothing overlaps the list;
  // a stored size below what the tab needs is not taken.
  void hopListKeepsItsRowsAtTheFirstSize() {
    Setup s;
    zvl::frmNBook* w = s.Open();
    w->show();
    w->tabNym->setCurrentIndex(zvl::NymTab::ReplyBlocks);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(w->lstRemailers->viewport()->height() >= 4 * w->lstRemailers->fontMetrics().height());
    auto at = [w](QWidget* c) { return QRect(c->mapTo(w, QPoint()), c->size()); };
    QVERIFY(!at(w->lstRemailers).intersects(at(w->cboRemailer)));
    QVERIFY(at(w->cboRemailer).bottom() < at(w->txtXHeaders).top());
    w->resize(w->width(), 10);
    QVERIFY(w->height() >= w->minimumHeight());
  }

  void toolsMenuExportsTheShownBlocksSubject() {
    Setup s;
    St().UserProf[31][6] = "news.example:119";
    St().UserProf[31][5] = "Home";
    zvl::frmNBook* w = s.Open();
    w->model.ReloadLists("Profiles");
    auto* tools = w->findChild<QMenu*>("mnuTools");
    QVERIFY(tools);
    emit tools->aboutToShow();
    QVERIFY(!w->mnuExport->isEnabled());  // the Account tab is on top
    w->model.editor.TabNymClick(zvl::NymTab::ReplyBlocks);
    w->model.editor.txtXHeaders = "Subject: my replies\r\nNewsgroups: alt.a\r\n";
    emit tools->aboutToShow();
    QVERIFY(w->mnuExport->isEnabled());
    QCOMPARE(w->mnuExportSub[0]->text(), QString("Home"));
    QVERIFY(!w->mnuExportSub[1]->isVisible());
    w->mnuExportSub[0]->trigger();
    QCOMPARE(St().UserProf[31][12], std::string("my replies\r\n"));
    QCOMPARE(St().UserProf[31][11], std::string("alt.a\r\n"));
  }

  // OpenDocument of another book with an open window sends "L": the window shows that book.
  void anotherBookOpenedIntoTheWindowIsShown() {
    Setup s;
    zvl::frmNBook* w = s.Open();
    zvl::NymBook other;
    other.notes = "other notes";
    zvl::test::RecordingNymBookView v;
    QVERIFY(zvl::SaveNymBook(other, v, s.fx.Path("b.NBK")));
    QVERIFY(zvl::OpenDocument(s.fx.Path("b.NBK"), false));
    s.fx.clock.AdvanceMs(250);
    QCOMPARE(w->txtNotes->toPlainText(), QString("other notes"));
    QCOMPARE(St().NymBookPaths[0], s.fx.Path("b.NBK"));
  }

  void keepsItsMinimumSizeAndItsOwnPlacementCells() {
    Setup s;
    auto& pd = St().PData;
    pd[120] = "+1:00r";  // the main window's cells
    pd[121] = " 1";
    pd[PD::NymBookWidth] = " 6000";
    pd[PD::NymBookHeight] = " 7000";
    zvl::frmNBook* w = s.Open();
    QCOMPARE(w->width(), zvl::TwipsToPx(w, 6000));
    // The stored height, unless the tabs need more.
    QCOMPARE(w->height(), std::max(zvl::TwipsToPx(w, 7000), w->minimumHeight()));
    w->resize(zvl::TwipsToPx(w, 4000), zvl::TwipsToPx(w, 5000));
    QVERIFY(w->width() >= zvl::TwipsToPx(w, 4152) - 1);
    QVERIFY(w->height() >= zvl::TwipsToPx(w, 5304) - 1);
    QVERIFY(w->close());
    QVERIFY(St().NymBookPaths[0].empty());
    QCOMPARE(pd[120], std::string("+1:00r"));
    QCOMPARE(pd[121], std::string(" 1"));
    QVERIFY(zvl::SafeVal(pd[PD::NymBookHeight]) > 0);
  }

  // Edits in the controls reach the model and come back in the other controls.
  void editsInTheControlsReachTheBlock() {
    Setup s;
    zvl::frmNBook* w = s.Open();
    w->show();
    auto& e = w->model.editor;
    w->tabNym->setCurrentIndex(zvl::NymTab::ReplyBlocks);
    w->chkUpRB->click();
    w->chkActive->click();
    QCOMPARE(w->tabRB->tabText(0), QString("1*"));
    e.ChooseRemailer("alpha");
    w->Sync();
    w->lstRemailers->setCurrentRow(1);
    w->cboLatent->setFocus();
    QTest::keyClicks(w->cboLatent, "+2:00r");
    QVERIFY(e.HopDirectives[1].find("Latent-Time: +2:00r\r\n") != std::string::npos);
    QCOMPARE(w->lstRemailers->item(1)->text(), QString::fromStdString(e.lstRemailers[1]));
    w->tabRB->setCurrentIndex(1);  // leaving block 1 stores it
    QCOMPARE(e.book.Remailer[1][1], std::string("alpha"));
    QCOMPARE(e.book.BlockData[1][0], std::string(" 1"));
    QCOMPARE(w->lblBlock->text(), QString("L255 2"));
  }

  // A name typed key by key into the remailer box, as a desktop delivers the keys (to the
  // combo, which holds the focus), becomes one hop of exactly that name.
  void aRemailerTypedKeyByKeyBecomesOneHop() {
    Setup s;
    zvl::frmNBook* w = s.Open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->tabNym->setCurrentIndex(zvl::NymTab::ReplyBlocks);
    w->chkUpRB->click();
    w->chkActive->click();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto& e = w->model.editor;
    w->lstRemailers->setCurrentRow(w->lstRemailers->count() - 1);  // the empty end line
    QCOMPARE(w->cboRemailer->currentText(), QString());
    w->cboRemailer->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "alpha");
    QCOMPARE(static_cast<int>(e.lstRemailers.size()), 3);  // nym server, the hop, the end line
    QCOMPARE(QString::fromStdString(e.lstRemailers[1]).section(' ', 0, 0), QString("alpha"));
    QCOMPARE(w->cboRemailer->currentText(), QString("alpha"));
  }

  // The window sees keys before its controls: Ctrl+Y in a text box copies the reply block,
  // characters feed the pool, Escape ends a waiting R.
  void keyPreviewRunsShortcutsAndFeedsThePool() {
    Setup s;
    zvl::frmNBook* w = s.Open();
    w->show();
    w->tabNym->setCurrentIndex(zvl::NymTab::Account);
    w->txtName->setFocus();
    auto& e = w->model.editor;
    e.book.BlockData[1][4] = "dest@example.org";
    e.LoadBlockControls();
    QTest::keyClick(w->txtName, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(e.book.BlockData[0][4], std::string("dest@example.org"));
    QVERIFY(w->txtName->text().isEmpty());
    const int before = e.pool.Count();
    int gap = 7;
    for (char c : std::string("abcdef")) {
      s.fx.clock.AdvanceMs(gap = gap == 7 ? 13 : 7);  // samples need changing gaps
      QTest::keyClicks(w->txtName, QString(QChar(c)));
    }
    QVERIFY(e.pool.Count() > before);
    QCOMPARE(w->txtName->text(), QString("abcdef"));
    QCOMPARE(e.txtName, std::string("abcdef"));
    e.CmdRandomClick();  // the pool is short: the R button waits
    QCOMPARE(e.PassphraseWait, 1);
    QTest::keyClick(w->txtName, Qt::Key_Escape);
    QCOMPARE(e.PassphraseWait, 0);
  }

  // R with a short pool, filled by mouse moves alone: the passphrase shows in the box of the
  // hop R was pressed for as soon as it is drawn, the wait ends on screen, and choosing the next
  // hop then leaves it with the first.
  void theRButtonsPassphraseShowsWhenTheMouseFillsThePool() {
    Setup s;
    zvl::frmNBook* w = s.Open();
    w->show();
    auto& e = w->model.editor;
    w->tabNym->setCurrentIndex(zvl::NymTab::ReplyBlocks);
    w->chkUpRB->click();
    w->chkActive->click();
    e.ChooseRemailer("alpha");
    e.ChooseRemailer("bravo");
    w->Sync();
    w->lstRemailers->setCurrentRow(1);
    QCOMPARE(e.lstRemailersIndex, 1);
    e.pool = zvl::EntropyPool();
    w->cmdRandom->click();
    QCOMPARE(e.PassphraseWait, 1);
    QCOMPARE(w->lblStat->text(), QString("L127"));
    QVERIFY(!w->ProgressBar1->isHidden());
    // Moves with changing steps and gaps, so each one is a sample.
    QPoint at = w->fraRB->mapToGlobal(QPoint(5, 5));
    for (int i = 0; i < 200 && e.PassphraseWait == 1; ++i) {
      s.fx.clock.AdvanceMs(i % 2 ? 7 : 13);
      at += QPoint(i % 2 ? 3 : 5, i % 2 ? 2 : 4);
      QMouseEvent move(QEvent::MouseMove, w->fraRB->mapFromGlobal(at), at, Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w->fraRB, &move);
    }
    QCOMPARE(e.PassphraseWait, 0);
    const QString drawn = w->txtPass->text();
    QCOMPARE(drawn.size(), 25);
    QCOMPARE(drawn.toStdString(), e.txtPass);
    QCOMPARE(w->lblStat->text(), QString());
    QVERIFY(w->ProgressBar1->isHidden());
    w->lstRemailers->setCurrentRow(2);
    QCOMPARE(e.lstRemailersIndex, 2);
    QVERIFY(w->txtPass->text().isEmpty());
    QVERIFY(e.HopDirectives[2].find(drawn.toStdString()) == std::string::npos);
    QVERIFY(e.HopDirectives[1].find("Encrypt-Key: " + drawn.toStdString()) != std::string::npos);
  }

  void copyAppendAddsTheSelectionToTheClipboard() {
    Setup s;
    zvl::frmNBook* w = s.Open();
    w->show();
    w->tabNym->setCurrentIndex(zvl::NymTab::Account);
    w->txtName->setText("appended");
    w->txtName->setFocus();
    w->txtName->selectAll();
    s.clipboard.SetText("kept ");
    QTest::keyClick(w->txtName, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(s.clipboard.Text(), std::string("kept appended"));
    QAction* copy = MenuItem(w, "&Edit", "&Copy");
    QVERIFY(copy);
    s.clipboard.SetText("");
    copy->trigger();
    QCOMPARE(s.clipboard.Text(), std::string("appended"));
  }

  // A build waiting in a nested loop (its message box) while the window is closed and the
  // closing question is answered Yes: the window stays alive until the build has unwound.
  void closingDuringANestedBuildDefersTheDeletion() {
    Setup s;
    QPointer<zvl::frmNBook> w = s.Open(4);
    bool stopSeen = false;
    s.ui.msgBoxAnswers = {zvl::mb::Yes};  // L440: close anyway
    s.ui.duringBox = [&] { w->close(); };
    w->RunNested([&] {
      St().DocumentBusy[1][4] = 1;
      St().ui->MsgBox("a step of the build", zvl::mb::OKOnly, "");
      QVERIFY(w);  // still here under the build
      stopSeen = w->model.buildStopRequested;
      St().DocumentBusy[1][4] = 0;
    });
    QVERIFY(stopSeen);
    QVERIFY(St().NymBookPaths[4].empty());
    QVERIFY(!St().NymBookWindows[4]);
    QVERIFY(!zvl::frmNBook::InSlot(4));
    QTRY_VERIFY(!w);
  }

  void closingWhileReplacePassphrasesWaitsEndsTheWait() {
    Setup s;
    QPointer<zvl::frmNBook> w = s.Open();
    auto& e = w->model.editor;
    e.book.BlockData[1][0] = " 1";
    e.book.Remailer[1][0] = "Nym-Server";
    e.book.Remailer[1][1] = "alpha";
    e.book.AllDirect[1][1] = "Encrypt-Key: old\r\n";
    e.LoadBlockControls();
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::PromptToSave] = "0";
    QTimer::singleShot(50, w, [&] { w->close(); });
    MenuItem(w, "&Edit", "Replace Pa&ssphrases")->trigger();
    QVERIFY(St().NymBookPaths[0].empty());
    QTRY_VERIFY(!w);
  }
};

QTEST_MAIN(NymBookWindowTest)
#include "qt_frm_nbook.moc"
