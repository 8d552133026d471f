/*
 * Tests the address book editor, which shows the book as one text with an entry per line and
 * writes it back on Update. Each test begins with a new state, a loaded main window model, fake
 * program windows and a recorder for calls to the checker. Edits reach St().Addr only through
 * Update; closing or Esc drops them and deletes the window. The remaining tests cover the stored
 * window placement and the function keys.
 */
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <string>
#include <tuple>
#include <vector>

#include "core/frm_adds.h"
#include "core/main_window.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "support/fake_program_windows.h"
#include "support/state_fixture.h"

using zvl::St;

class FrmAddsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<zvl::test::StateFixture> fx;
  std::unique_ptr<zvl::test::FakeProgramWindows> windows;
  // One tuple for each call to the checker: its text and its two flags. An empty list proves that
  // nothing was checked or saved.
  std::vector<std::tuple<std::string, bool, bool>> checks;

  void SetBook(const std::vector<std::string>& entries) {
    // The book has 1001 slots, the limit that Update keeps to as well. A test must not pass more
    // entries than that, as the loop writes by index.
    St().Addr.assign(1001, "");
    for (std::size_t i = 0; i < entries.size(); ++i) St().Addr[i] = entries[i];
    St().AddrCount = static_cast<int>(entries.size());
  }

 private slots:
  void init() {
    fx = std::make_unique<zvl::test::StateFixture>();
    zvl::LoadMainWindowModel();
    windows = std::make_unique<zvl::test::FakeProgramWindows>();
    St().Windows = windows.get();
    checks.clear();
    fx->checker.Install([this](const std::string& s, bool noSave, bool keyCheck) {
      checks.emplace_back(s, noSave, keyCheck);
      // The recorder answers true, so the caller goes on as after a successful check.
      return true;
    });
  }
  void cleanup() {
    // A window may own another top-level one: each is deleted only while it still exists.
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets()) open << w;
    for (const auto& w : open) delete w.data();
    // Windows are deleted first, then the state drops its pointer, and only then does the fake go.
    // In another order a closing window or the state could refer to a destroyed object.
    St().Windows = nullptr;
    windows.reset();
    fx.reset();
  }

  void showsTheWholeBookHoweverLong() {
    std::vector<std::string> entries;
    // The entries with their line ends come to 31890 characters, so the book is longer than the
    // 30000 checked below and must not be cut there.
    for (int i = 0; i < 1000; ++i)
      entries.push_back("someone" + std::to_string(i) + "@example.org Some One");
    SetBook(entries);
    St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::FontStep] = " 2";
    zvl::frmAdds w;
    const std::string shown = w.txtAdds->toPlainText().toStdString();
    QVERIFY(shown.size() > 30000);
    QVERIFY(w.txtAdds->toPlainText().endsWith("\nsomeone999@example.org Some One\n"));
    QCOMPARE(w.txtAdds->font().pointSize(), 10);
    QCOMPARE(w.windowTitle(), QString("Email Addresses"));
    // Saved back whole, unchanged.
    w.Update();
    // The text ends with a line end, and this must not count as a further, empty entry.
    QCOMPARE(St().AddrCount, 1000);
    QCOMPARE(St().Addr[999], std::string("someone999@example.org Some One"));
  }

  void updateKeepsBlankLinesBetweenEntriesAndDropsThemAtTheEnd() {
    SetBook({"old@example.org"});
    QPointer<zvl::frmAdds> w = new zvl::frmAdds;
    w->show();
    // The blank line between the two entries keeps its slot, and those after the last are dropped,
    // which gives a count of 3.
    w->txtAdds->setPlainText("a@example.org A\n\nb@example.org B\n\n\n");
    QTest::mouseClick(w->cmdAdds[0], Qt::LeftButton);
    QCOMPARE(St().AddrCount, 3);
    QCOMPARE(St().Addr[0], std::string("a@example.org A"));
    QCOMPARE(St().Addr[1], std::string(""));
    QCOMPARE(St().Addr[2], std::string("b@example.org B"));
    QCOMPARE(St().Addr[3], std::string(""));
    QVERIFY(checks ==
            (std::vector<std::tuple<std::string, bool, bool>>{{"Addresses", false, false}}));
    QVERIFY(w);  // hidden, still loaded
    QVERIFY(!w->isVisible());
    // Brought forward again it shows as it was.
    QPointer<zvl::frmAdds> same = w;
    // Handing over the existing editor must show that same window again and not create a second
    // one.
    zvl::frmAdds::BringForward(same);
    QCOMPARE(same.data(), w.data());
    QVERIFY(w->isVisible());
  }

  void updateKeepsTheFirst1001Lines() {
    std::string text;
    // Lines line0 to line1199 are offered. Slots 0 to 1000 take the first 1001, so line1000 is the
    // last to be kept.
    for (int i = 0; i < 1200; ++i) text += "line" + std::to_string(i) + "\n";
    zvl::frmAdds w;
    w.txtAdds->setPlainText(QString::fromStdString(text));
    w.Update();
    QCOMPARE(St().AddrCount, 1001);
    QCOMPARE(St().Addr[1000], std::string("line1000"));
  }

  void closingDropsTheEditsAndUnloads() {
    SetBook({"kept@example.org"});
    QPointer<zvl::frmAdds> w = new zvl::frmAdds;
    w->show();
    w->txtAdds->setPlainText("changed@example.org\n");
    w->close();
    // Closing deletes the window later, from the event loop. QTRY_VERIFY keeps that loop running
    // until the pointer turns null, where a plain check could come too early.
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().AddrCount, 1);
    QCOMPARE(St().Addr[0], std::string("kept@example.org"));
    QVERIFY(checks.empty());
    // Esc does the same.
    w = new zvl::frmAdds;
    w->show();
    w->txtAdds->setPlainText("changed@example.org\n");
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Addr[0], std::string("kept@example.org"));
  }

  void placementIsKeptAndAMinimisedEditorOpensNormal() {
    auto& P = St().PData;
    QPointer<zvl::frmAdds> w = new zvl::frmAdds;
    // A first editor is made only to ask for the screen resolution, which the expected pixel
    // values depend on. It is deleted before the placement cells are filled.
    const int dpi = w->logicalDpiX();
    delete w;
    // Cells 82 to 85 hold left, top, width and height in twips, 1440 to the inch, and cell 86 the
    // window state. A width of 7200 is therefore 5 inches, or 480 pixels at 96 dpi.
    P[82] = " 1440";
    P[83] = " 2880";
    P[84] = " 7200";
    P[85] = " 4320";
    P[86] = " 1";
    w = new zvl::frmAdds;
    w->show();
    QCOMPARE(w->pos(), QPoint(dpi, 2 * dpi));
    QCOMPARE(w->size(), QSize(5 * dpi, 3 * dpi));
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
    // Closed while minimised: the state is stored, the normal placement stays.
    w->setWindowState(Qt::WindowMinimized);
    w->close();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(P[86], std::string(" 1"));
    QCOMPARE(P[82], std::string(" 1440"));
    w = new zvl::frmAdds;
    w->show();
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
    QCOMPARE(w->pos(), QPoint(dpi, 2 * dpi));
    // Closed normal: the placement is stored in twips.
    w->move(dpi / 2, dpi);
    w->close();
    QTRY_VERIFY(w.isNull());
    // Half an inch from the left is 720 twips and one inch from the top 1440. Cell 86 returns to
    // 0, as the window was closed in its normal state.
    QCOMPARE(P[82], std::string(" 720"));
    QCOMPARE(P[83], std::string(" 1440"));
    QCOMPARE(P[86], std::string(" 0"));
  }

  void functionKeysReachTheirTargetsFromTheEditor() {
    zvl::frmAdds w;
    w.show();
    // Starts on tab 2 so that the change to tab 0 by F2 can be seen.
    St().main->selectedTab = 2;
    QTest::keyClick(w.txtAdds, Qt::Key_F2);
    QCOMPARE(St().main->selectedTab, 0);
    QTest::keyClick(w.txtAdds, Qt::Key_F3);
    QCOMPARE(St().main->selectedTab, 1);
    QTest::keyClick(w.txtAdds, Qt::Key_F5);
    QCOMPARE(windows->Shows(zvl::Window::Viewer), 1);
    // F8 aborts only without Shift, so the count has to stay at 0 here. The keys go to the text
    // box, which must not swallow them.
    QTest::keyClick(w.txtAdds, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(windows->aborts, 0);
    QTest::keyClick(w.txtAdds, Qt::Key_F8);
    QCOMPARE(windows->aborts, 1);
    QVERIFY(w.isVisible());
  }
};

QTEST_MAIN(FrmAddsTest)
#include "qt_frm_adds.moc"
