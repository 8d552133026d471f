// The windows of the shared prompts offscreen: frmMultiBox (text and list) and frmFolder.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/frm_folder.h"
#include "core/frm_multi_box.h"
#include "core/qt_ui.h"

using zvl::frmFolder;
using zvl::frmMultiBox;

namespace {

template <class W>
W* OpenWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<W*>(w); p && p->isVisible()) return p;
  return nullptr;
}

template <class W>
void During(QObject* ctx, const std::function<void(W*)>& act) {
  QTimer::singleShot(0, ctx, [act] {
    W* w = OpenWindow<W>();
    QVERIFY(w);
    act(w);
  });
}

// Text `number` of the shipped English language file.
QString ShippedText(int number) {
  std::ifstream in(std::filesystem::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT");
  const std::string marker = "---" + std::to_string(number);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != marker || !std::getline(in, line)) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
  }
  return {};
}

}  // namespace

class PromptWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void textModeOkReturnsTheTextAndTheInitialSize() {
    zvl::MultiInputRequest r;
    r.title = "Caption";
    r.message = "Message";
    r.text = "one\r\ntwo";
    During<frmMultiBox>(this, [](frmMultiBox* w) {
      QCOMPARE(w->windowTitle(), QString("Caption"));
      QVERIFY(!w->lstInput->isVisible());
      w->txtInput->appendPlainText("three");
      w->cmdOK[0]->click();
    });
    zvl::MultiInputAnswer a = frmMultiBox::Run(r);
    QVERIFY(a.ok);
    QCOMPARE(a.text, std::string("one\r\ntwo\r\nthree"));
    // Not resized: the initial size comes back (twips, within a pixel's rounding).
    QVERIFY(std::abs(r.height - 5100) < 30);
    QVERIFY(std::abs(r.width - 6732) < 30);
  }

  void listModeTicksAndTheCloseBoxGivesNothing() {
    zvl::MultiInputRequest r;
    r.asList = true;
    r.items = {"a", "b", "c"};
    r.height = 4000;
    r.width = 6000;
    During<frmMultiBox>(this, [](frmMultiBox* w) {
      QCOMPARE(w->lstInput->item(0)->checkState(), Qt::Checked);
      w->lstInput->item(0)->setCheckState(Qt::Unchecked);
      w->lstInput->item(2)->setCheckState(Qt::Checked);
      w->cmdOK[0]->click();
    });
    zvl::MultiInputAnswer a = frmMultiBox::Run(r);
    QCOMPARE(a.ticked, (std::vector<bool>{false, false, true}));
    QVERIFY(std::abs(r.height - 4000) < 30);
    During<frmMultiBox>(this, [](frmMultiBox* w) { w->close(); });
    a = frmMultiBox::Run(r);
    QVERIFY(!a.ok);
    QCOMPARE(r.height, 5100L);
    QCOMPARE(r.width, 6732L);
  }

  // Enter in the list closes it as OK would; in the text box it stays a line break.
  void enterIsOkInTheListAndALineBreakInTheText() {
    zvl::MultiInputRequest r;
    r.asList = true;
    r.items = {"a", "b"};
    During<frmMultiBox>(this, [](frmMultiBox* w) {
      w->lstInput->setFocus();
      w->lstInput->setCurrentRow(1);
      QTest::keyClick(w->lstInput, Qt::Key_Return);
      if (w->isVisible()) w->cmdOK[1]->click();  // Enter left it open: end it as Cancel
    });
    zvl::MultiInputAnswer a = frmMultiBox::Run(r);
    QVERIFY(a.ok);
    QCOMPARE(a.ticked, (std::vector<bool>{true, false}));

    zvl::MultiInputRequest t;
    t.text = "one";
    During<frmMultiBox>(this, [](frmMultiBox* w) {
      w->txtInput->setFocus();
      w->txtInput->moveCursor(QTextCursor::End);
      QTest::keyClick(w->txtInput, Qt::Key_Return);
      QVERIFY(w->isVisible());
      w->cmdOK[0]->click();
    });
    a = frmMultiBox::Run(t);
    QVERIFY(a.ok);
    QCOMPARE(a.text, std::string("one\r\n"));
  }

  // A name typed without an extension gets the chosen filter's one, as the Windows save dialog
  // gave it; "All Files" adds none.
  void saveDialogAddsTheExtensionOfTheChosenFilter() {
    QTemporaryDir dir;
    zvl::FileChoiceRequest r;
    r.kind = zvl::FileChoice::Save;
    r.initialFolder = dir.path().toStdString();
    r.fileName = "Default";
    r.filter = "Nym Books (*.NBK)|*.NBK|All Files (*.*)|*.*";
    for (const auto& [index, expected] : {std::pair{1, "zorro.NBK"}, std::pair{2, "zorro"}}) {
      r.filterIndex = index;
      During<QFileDialog>(this, [](QFileDialog* d) {
        d->selectFile("zorro");
        QMetaObject::invokeMethod(d, "accept");
      });
      const std::string chosen = zvl::QtUi().ChooseFile(r);
      QCOMPARE(QString::fromStdString(chosen), dir.path() + "/" + expected);
    }
  }

  void folderWindowGoesToTypedFoldersAndAsksBeforeOk() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Sub");
    zvl::FolderRequest r;
    r.current = dir.path().toStdString();
    r.history = {"/first", "/second"};
    std::vector<std::string> asked;
    r.accept = [&](const std::string& f) {
      asked.push_back(f);
      return asked.size() > 1;  // the first OK is refused: the window stays open
    };
    During<frmFolder>(this, [&](frmFolder* w) {
      QCOMPARE(w->cboFolder->count(), 2);
      QCOMPARE(w->Folder(), dir.path());
      w->cboFolder->setEditText("Sub");  // below the folder in view
      QTest::keyClick(w->cboFolder->lineEdit(), Qt::Key_Return);
      QCOMPARE(w->Folder(), dir.path() + "/Sub");
      w->cboFolder->setEditText(dir.path() + "/New");
      w->cmdFolder[0]->click();
      QVERIFY(w->isVisible());
      w->cmdFolder[0]->click();
    });
    std::string chosen = frmFolder::Run(r);
    QCOMPARE(chosen, (dir.path() + "/New").toStdString());
    QCOMPARE(asked.size(), size_t(2));
    QVERIFY(r.left >= 0);
    During<frmFolder>(this, [](frmFolder* w) { w->cmdFolder[1]->click(); });
    QCOMPARE(frmFolder::Run(r), std::string());
  }

  // The first run's question for the Mixmaster folder: OK on an empty field does nothing, so
  // the words must send a user without Mixmaster to the button that does leave it empty.
  void mixmasterFolderPromptNamesTheButtonThatLeavesItEmpty() {
    zvl::FolderRequest r;
    r.prompt = ShippedText(420).toStdString();
    r.accept = [](const std::string&) { return true; };
    QString label, cancel;
    bool openAfterOk = false;
    During<frmFolder>(this, [&](frmFolder* w) {
      label = w->lblFolder->text();
      cancel = w->cmdFolder[1]->text().remove('&');
      w->cboFolder->setEditText("");
      w->cmdFolder[0]->click();
      openAfterOk = w->isVisible();
      w->cmdFolder[1]->click();
    });
    QCOMPARE(frmFolder::Run(r), std::string());
    QVERIFY(openAfterOk);  // OK on the empty field: nothing happens
    QCOMPARE(label.toStdString(), r.prompt);
    QVERIFY2(label.contains(cancel), qPrintable(label));
    QVERIFY(!label.contains("leave it empty"));
  }

  // Keys typed into the combo box arrive at the combo box itself (its line edit hands the
  // focus on to it): Enter with a typed path moves the lists, a second Enter accepts it. A
  // long prompt wraps inside the window instead of being cut off.
  void folderWindowTakesAPathTypedWithEnter() {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Deep/Sub");
    zvl::FolderRequest r;
    r.current = "/";
    r.prompt = "Folder of the Mixmaster program (press Cancel if you do not use Mixmaster):";
    During<frmFolder>(this, [&](frmFolder* w) {
      QVERIFY(w->lblFolder->wordWrap());
      QVERIFY(w->lblFolder->height() >= w->lblFolder->heightForWidth(w->lblFolder->width()));
      const QString typed = dir.path() + "/Deep/Sub";
      w->cboFolder->setEditText(typed);
      QTest::keyClick(w->cboFolder, Qt::Key_Return);
      QCOMPARE(w->Folder(), typed);
      QVERIFY(w->isVisible());
      QTest::keyClick(w->cboFolder, Qt::Key_Return);
    });
    QCOMPARE(frmFolder::Run(r), (dir.path() + "/Deep/Sub").toStdString());
  }
};

QTEST_MAIN(PromptWindowsTest)
#include "qt_prompts.moc"
