#pragma once
// The viewer's folder tree trvFolder: shows MailViewer's folder nodes and forwards clicks,
// right clicks and drops of messages to it. The viewer window embeds it.
#include <QTreeWidget>
#include <vector>

class QMenu;
class QAction;
class QTimer;

namespace zvl {

class MailViewer;

class FolderTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit FolderTreeView(MailViewer& viewer, QWidget* parent = nullptr);

  // Shows the nodes of the logic anew: items are made again when the folders changed, else
  // only their pictures, tags and the selection are brought up to date.
  void ShowTree();
  // The item of a node number, or null.
  QTreeWidgetItem* ItemOf(int node) const;
  int NodeOf(const QTreeWidgetItem* item) const;

  // "F&older": the viewer's Folder menu, also shown on a right click. The viewer runs
  // "&New Folder", "&Rename Folder" and "&Delete Folder" (they need its list and pane).
  QMenu* mnuFolder;
  QAction* mnuRefresh[2];
  QAction* mnuNewFolder;
  QAction* mnuRenameFolder;
  QAction* mnuDeleteFolder;
  QTimer* tmrOLE;  // paces the drop target's walk near the edges, one node per 300 ms

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Clicked(QTreeWidgetItem* item);
  void SetDropTarget(int node);
  MailViewer& viewer_;
  std::vector<QTreeWidgetItem*> items_;
  std::vector<std::string> shownKeys_;
};

}  // namespace zvl
