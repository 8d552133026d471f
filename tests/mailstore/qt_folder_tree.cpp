/*
 * Drives the folder tree widget, with a real viewer behind it, against mail folders built on disk,
 * and checks the widget, the shared state and the files together. The tests create the folders and
 * point the settings at them first, then build the viewer and the tree on top of it. DefaultInbox
 * runs before ShowTree, so the tree has a current folder to highlight. Real mouse clicks then pass
 * from the tree to the viewer, which changes the current folder, and the pictures must follow. The
 * last test needs no window and checks the picture lookup alone.
 */
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "core/state.h"
#include "mailstore/mail_index.h"
#include "mailstore/mail_viewer.h"
#include "mailstore/qt_folder_tree.h"
#include "mailstore/qt_mail_images.h"
#include "support/state_fixture.h"

using zvl::St;
namespace fs = std::filesystem;

namespace {

struct Host : zvl::ViewerHost {
  std::vector<std::pair<std::string, int>> moves;
  void MoveSelectedMessages(const std::string& folder, int mode) override {
    moves.emplace_back(folder, mode);
  }
};

// A null parent stands for the tree itself and gives its top-level items. The result keeps display
// order and goes one level deep, so nested folders need a call of their own.
QStringList Texts(QTreeWidgetItem* parent, const QTreeWidget& tree) {
  QStringList out;
  const int n = parent ? parent->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < n; ++i) out << (parent ? parent->child(i) : tree.topLevelItem(i))->text(0);
  return out;
}

}  // namespace

class FolderTreeViewTest : public QObject {
  Q_OBJECT

 private slots:
  void showsFoldersPicturesAndClicks() {
    zvl::test::StateFixture fx;
    const std::string root = (fx.dir / "Mail").string();
    fs::create_directories(root + "/Trash/Spam");
    fs::create_directories(root + "/archive");
    fx.dir.Write("Mail/Inbox/A.ML0", "Subject: a\r\n\r\nbody\r\n");
    // This list lies in archive but names a file of Inbox: archive is flagged before it is opened,
    // yet has no new message of its own once its list is read.
    fx.dir.Write("Mail/archive/ZVL2NEW.IDX", root + "/Inbox/A.ML0\r\n");
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = root;
    St().LangText[zvl::LangId::ViewerTitle] = "Viewer";
    // Each object refers to the one before it, so the declaration order makes the tree go first
    // and the host last.
    Host host;
    zvl::MailViewer viewer(&host);
    zvl::FolderTreeView tree(viewer);
    viewer.DefaultInbox();
    tree.ShowTree();
    tree.resize(240, 300);
    tree.show();

    // The order ignores case: by byte value "archive" would come after "Trash".
    QCOMPARE(Texts(nullptr, tree), (QStringList{"archive", "Inbox", "Trash"}));
    QTreeWidgetItem* trash = tree.topLevelItem(2);
    QCOMPARE(Texts(trash, tree), QStringList{"Spam"});
    QVERIFY(!trash->isExpanded());
    QTreeWidgetItem* inbox = tree.topLevelItem(1);
    QCOMPARE(tree.currentItem(), inbox);
    // QIcon has no equality operator, so the pictures are compared as rendered 16 pixel images.
    QCOMPARE(inbox->icon(0).pixmap(16).toImage(), zvl::MailImage("FoldOpen").pixmap(16).toImage());
    QCOMPARE(tree.topLevelItem(0)->icon(0).pixmap(16).toImage(),
             zvl::MailImage("FoldClosedFlag").pixmap(16).toImage());
    QCOMPARE(tree.topLevelItem(0)->data(0, Qt::UserRole + 1).toString(), QString("True"));

    // A click shows the folder; its open picture moves with it, and its mark now comes from its
    // list (the new-message list named a file of another folder).
    QRect r = tree.visualItemRect(tree.topLevelItem(0));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(St().mailstore.CurrentMailFolder, root + "/archive");
    QCOMPARE(tree.topLevelItem(0)->icon(0).pixmap(16).toImage(),
             zvl::MailImage("FoldOpen").pixmap(16).toImage());
    QCOMPARE(inbox->icon(0).pixmap(16).toImage(),
             zvl::MailImage("FoldClosed").pixmap(16).toImage());
    QVERIFY(fs::exists(root + "/Inbox/ZVL2Mail.IDX"));  // the folder left saved its index

    // A folder removed outside the program disappears at the next click on it.
    fs::remove_all(root + "/Trash");
    // Trash is still the third item, because the tree has not looked at the disk since the
    // removal. The rectangle must be fetched again, as r still holds that of archive.
    r = tree.visualItemRect(tree.topLevelItem(2));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(Texts(nullptr, tree), (QStringList{"archive", "Inbox"}));
    QCOMPARE(St().mailstore.CurrentMailFolder, root + "/archive");
  }

  // The menu is for the folder shown: a right click on another folder leaves the highlight on
  // the folder the menu's commands act on.
  void rightClickShowsTheFolderMenuAndClearsTheCount() {
    zvl::test::StateFixture fx;
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = (fx.dir / "Mail").string();
    for (const char* f : {"Mail/Inbox", "Mail/Zorro"}) fs::create_directories(fx.dir / f);
    zvl::MailViewer viewer;
    zvl::FolderTreeView tree(viewer);
    viewer.DefaultInbox();
    tree.ShowTree();
    tree.show();
    const QString shown = tree.currentItem()->text(0);
    QCOMPARE(shown, QString("Inbox"));
    St().NewMessageCount = 2;
    const auto other = tree.findItems("Zorro", Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(other.size(), 1);
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {},
                      tree.visualItemRect(other.first()).center());
    // The menu may open after the click has returned, so this keeps events running until it is
    // visible.
    QTRY_VERIFY(tree.mnuFolder->isVisible());
    QCOMPARE(St().NewMessageCount, 0L);
    QCOMPARE(tree.currentItem()->text(0), shown);
    QVERIFY(!other.first()->isSelected());
    QCOMPARE(St().mailstore.CurrentMailFolder, (fx.dir / "Mail/Inbox").string());
    tree.mnuFolder->hide();
  }

  void picturesForEveryKey() {
    for (const char* key : {"MailWhite", "MailRed", "MailBlue", "MailYellow", "News", "NewsRed",
                            "Key", "Lock", "Leaf", "FoldOpen", "FoldOpenFlag", "FoldClosed",
                            "FoldClosedFlag", "TrashFull", "TrashEmpty"})
      QVERIFY2(!zvl::MailImage(key).isNull(), key);
    // An unknown key gives a null icon, which is what makes the isNull check in the loop above
    // meaningful.
    QVERIFY(zvl::MailImage("Nothing").isNull());
  }
};

QTEST_MAIN(FolderTreeViewTest)
#include "qt_folder_tree.moc"
