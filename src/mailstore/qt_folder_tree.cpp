/*
 * Mirrors the folder nodes of a MailViewer as tree items and turns clicks, right clicks and drags
 * into calls on that viewer. Node numbers link the two sides: each item carries its number under
 * Qt::UserRole, and items_ maps a number back to its item until ShowTree next rebuilds. Clicks,
 * refreshes and drops change the viewer first and then call ShowTree to bring the items into line.
 * During a drag the target folder is kept in the viewer's trvFolder.dropTarget, which
 * SetDropTarget changes and a drop resets to -1.
 */
#include "mailstore/qt_folder_tree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "core/qt_window_edge.h"
#include "core/state.h"
#include "mailstore/mail_viewer.h"
#include "mailstore/qt_mail_images.h"

namespace zvl {

namespace {

// A twip is 1/1440 inch, so this edge zone is about 17 pixels deep at 96 dpi.
constexpr int kEdgeTwips = 250;
constexpr int kWalkMs = 300;

int EdgePixels(const QWidget* w) { return TwipsToPx(w, kEdgeTwips); }

// Shift, Ctrl and Alt as the bits 1, 2 and 4.
int ShiftBits(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
         (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

FolderTreeView::FolderTreeView(MailViewer& viewer, QWidget* parent)
    : QTreeWidget(parent), viewer_(viewer) {
  setObjectName("trvFolder");
  setHeaderHidden(true);
  setColumnCount(1);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  mnuFolder = new QMenu(tr("F&older"), this);
  mnuFolder->setObjectName("mnuFolder");
  mnuRefresh[0] = mnuFolder->addAction(tr("Re&fresh"));
  mnuRefresh[1] = mnuFolder->addAction(tr("&Rebuild Index"));
  mnuNewFolder = mnuFolder->addAction(tr("&New Folder"));
  mnuRenameFolder = mnuFolder->addAction(tr("&Rename Folder"));
  mnuDeleteFolder = mnuFolder->addAction(tr("&Delete Folder"));
  connect(mnuRefresh[0], &QAction::triggered, this, [this] {
    viewer_.Refresh();
    ShowTree();
  });
  connect(mnuRefresh[1], &QAction::triggered, this, [this] {
    viewer_.RebuildIndex();
    ShowTree();
  });
  tmrOLE = new QTimer(this);
  tmrOLE->setObjectName("tmrOLE");
  // Serves as a cooldown: dragMoveEvent only asks whether it is still active, so one shot per
  // start is enough.
  tmrOLE->setSingleShot(true);
  tmrOLE->setInterval(kWalkMs);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Clicked(item); });
}

QTreeWidgetItem* FolderTreeView::ItemOf(int node) const {
  return node >= 0 && node < static_cast<int>(items_.size())
             ? items_[static_cast<std::size_t>(node)]
             : nullptr;
}

int FolderTreeView::NodeOf(const QTreeWidgetItem* item) const {
  // A null item, such as itemAt gives over empty space, becomes -1, which ItemOf maps back to
  // null.
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void FolderTreeView::ShowTree() {
  const auto& tree = viewer_.trvFolder;
  std::vector<std::string> keys;
  keys.reserve(tree.nodes.size());
  // The parent number is part of the comparison, so a folder that keeps its key but hangs under
  // another node also forces a rebuild.
  for (const auto& n : tree.nodes) keys.push_back(n.key + "\n" + std::to_string(n.parent));
  if (keys != shownKeys_) {
    // clear() deletes the old items, so items_ must be refilled before anything uses its pointers
    // again.
    clear();
    items_.assign(tree.nodes.size(), nullptr);
    // Parents come before their children in the node table, and siblings are kept sorted.
    auto add = [&](auto&& self, int node, QTreeWidgetItem* parent) -> void {
      const FolderNode& n = tree.nodes[static_cast<std::size_t>(node)];
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
      item->setText(0, Q(n.text));
      item->setData(0, Qt::UserRole, node);
      items_[static_cast<std::size_t>(node)] = item;
      for (int child : n.children) self(self, child, item);
    };
    for (int root : tree.roots) add(add, root, nullptr);
    shownKeys_ = std::move(keys);
  }
  // Runs after a rebuild and without one; items_ has one entry per node in both cases. Each node
  // must be reachable from a root, or its entry would still be null here.
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    items_[i]->setIcon(0, MailImage(tree.nodes[i].image));
    items_[i]->setData(0, Qt::UserRole + 1, Q(tree.Tag(static_cast<int>(i))));
  }
  if (QTreeWidgetItem* selected = ItemOf(tree.selected)) {
    // setCurrentItem does not emit itemClicked, so restoring the selection does not lead back into
    // Clicked.
    for (QTreeWidgetItem* p = selected->parent(); p; p = p->parent()) p->setExpanded(true);
    setCurrentItem(selected);
  }
}

void FolderTreeView::Clicked(QTreeWidgetItem* item) {
  // The number is read first because ShowTree may delete the item.
  const int node = NodeOf(item);
  if (node < 0) return;
  viewer_.ClickNode(node);
  ShowTree();
}

void FolderTreeView::mousePressEvent(QMouseEvent* event) {
  // The Folder menu acts on the folder shown: a right click leaves the highlight on it rather
  // than moving it to the folder under the pointer, which the menu would not touch.
  if (event->button() == Qt::RightButton)
    mnuFolder->popup(event->globalPosition().toPoint());
  else
    QTreeWidget::mousePressEvent(event);
  // Reached for either button, and while the menu is still open, since popup() does not wait for a
  // choice.
  viewer_.TreeMousePressed();
}

void FolderTreeView::SetDropTarget(int node) {
  // Repeated move events over one folder must not restart the timer, or it would not run out while
  // the pointer keeps moving.
  if (node == viewer_.trvFolder.dropTarget) return;
  viewer_.trvFolder.dropTarget = node;
  if (QTreeWidgetItem* item = ItemOf(node)) {
    scrollToItem(item);
    setCurrentItem(item);
  }
  tmrOLE->start();
}

void FolderTreeView::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void FolderTreeView::dragMoveEvent(QDragMoveEvent* event) {
  event->acceptProposedAction();
  const QPoint pos = event->position().toPoint();
  SetDropTarget(NodeOf(itemAt(pos)));
  const int edge = EdgePixels(this);
  const int y = pos.y();
  // With an edge of 17 in a viewport 200 high, y below 17 is near the top and y above 183 near the
  // bottom.
  const bool nearTop = y<edge, nearBottom = y> viewport()->height() - edge;
  const int target = viewer_.trvFolder.dropTarget;
  // Entering another item has just restarted the timer, so a step along the tree needs a target
  // that has stood for 300 ms.
  if ((nearTop || nearBottom) && !tmrOLE->isActive() && target >= 0) {
    const int next = viewer_.trvFolder.NextDropTarget(target, nearBottom);
    if (next >= 0) SetDropTarget(next);
  }
}

void FolderTreeView::dragLeaveEvent(QDragLeaveEvent* event) { QTreeWidget::dragLeaveEvent(event); }

void FolderTreeView::dropEvent(QDropEvent* event) {
  const QObject* source = event->source();
  // A drag from a list view starts on the view itself or on its viewport.
  bool fromList = false;
  // A drag from another application has no source object, so the loop is skipped and fromList
  // stays false.
  for (const QObject* o = source; o && !fromList; o = o->parent())
    fromList = o->objectName() == "lstMail";
  const int target = viewer_.trvFolder.dropTarget;
  // The folder last marked by a drag move receives the drop, not one looked up from the drop
  // position. Shift with Alt, for example, is passed as 5.
  if (target >= 0) viewer_.Drop(target, fromList, ShiftBits(event->modifiers()));
  viewer_.trvFolder.dropTarget = -1;
  event->acceptProposedAction();
  ShowTree();
}

}  // namespace zvl
