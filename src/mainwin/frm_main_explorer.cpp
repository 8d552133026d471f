// The Explore tab of the main window: folder tree, two file lists, pattern boxes, address
// line; and the layout of the tab pages.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

#include "core/main_window.h"
#include "core/state.h"
#include "mainwin/explorer_ops.h"
#include "mainwin/explorer_tree.h"
#include "mainwin/frm_main.h"
#include "mainwin/frm_main_parts.h"
#include "mainwin/main_layout.h"
#include "mainwin/main_menus.h"

namespace zvl {

using namespace mainwin_ui;

namespace {

// Data role holding an item's index in St().mainwin.folderNodes. The tree sorts its rows by text,
// so a row's position does not identify its node.
constexpr int kNodeRole = Qt::UserRole + 1;

// The folder tree takes files dragged from the explorer's own lists, nothing else.
class FolderTreeWidget : public QTreeWidget {
 public:
  explicit FolderTreeWidget(std::array<QListWidget*, 2>* lists) : lists_(lists) {
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
  }

 protected:
  bool FromOurLists(QDropEvent* e) const {
    return e->source() && (e->source() == (*lists_)[0] || e->source() == (*lists_)[1]);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (FromOurLists(e)) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    QTreeWidget::dragMoveEvent(e);  // scrolls near the edges and marks the node
    // Decided after the base call, whose own verdict would refuse the drag: the tree's model does
    // not know the lists' private data type. Empty space has no item and refuses the drop.
    if (FromOurLists(e) && itemAt(e->position().toPoint())) {
      e->acceptProposedAction();
    } else {
      e->ignore();
    }
  }
  void dropEvent(QDropEvent* e) override {
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (!FromOurLists(e) || !item) return;
    const auto mods = e->modifiers();
    // Bits: 1 Shift, 2 Ctrl, 4 Alt, so Ctrl+Shift gives 3. This replaces the value stored by
    // startDrag, so the keys held at the drop count. It must come before DropOnFolder, which is
    // passed only the node.
    MainShiftState((mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) |
                   (mods & Qt::AltModifier ? 4 : 0));
    e->setDropAction(Qt::IgnoreAction);  // the lists' items stay; the commands move files
    e->accept();
    DropOnFolder(item->data(0, kNodeRole).toInt());
  }

 private:
  std::array<QListWidget*, 2>* lists_;
};

// A file list: starting a drag records the list and the modifier keys.
class FileListWidget : public QListWidget {
 public:
  explicit FileListWidget(int index) : index_(index) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }

 protected:
  // List and keys are stored first because the base call returns only when the drag has ended,
  // after a drop on the tree was handled.
  void startDrag(Qt::DropActions actions) override {
    St().mainwin.DragSourceList = index_;
    const auto mods = QApplication::keyboardModifiers();
    MainShiftState((mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0));
    QListWidget::startDrag(actions);
  }
  // The lists never hand files to other programs: the drag carries only the list's own data.
  QStringList mimeTypes() const override { return {"application/x-zorvel-explorer"}; }
  // The data names no files: the tree knows the drag by its source widget, and DragSourceList
  // tells which list it came from.
  QMimeData* mimeData(const QList<QListWidgetItem*>&) const override {
    auto* data = new QMimeData;
    data->setData("application/x-zorvel-explorer", QByteArray());
    return data;
  }

 private:
  int index_;
};

}  // namespace

// Builds the tab's widgets as children of one panel, which owns them. The handlers copy what was
// typed or picked into model_ before the command runs. Several of them test syncing_ to ignore
// changes made by the program. The menus are looked up at click time, so they may be built later
// than this panel.
QWidget* frmMain::BuildExplorerPanel() {
  auto* panel = new PanelWidget([this] { LayOut(); });
  panel->setObjectName("fraMain0");
  for (int k = 0; k < 2; ++k) {
    cboPattern[k] = new QComboBox(panel);
    cboPattern[k]->setObjectName(QString("cboPattern%1").arg(k));
    cboPattern[k]->setEditable(true);
    filExplore[k] = new FileListWidget(k);
    filExplore[k]->setParent(panel);
    filExplore[k]->setObjectName(QString("filExplore%1").arg(k));
    filExplore[k]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cboPattern[k], &QComboBox::textActivated, this, [this, k](const QString& text) {
      model_.cboPatternText[k] = U(text);
      ClickPattern(k);
      if (cboRecent->isVisible()) cboRecent->setFocus();
    });
    // What the user types stays in the model: a refresh puts it back and the exit stores it.
    connect(cboPattern[k], &QComboBox::editTextChanged, this, [this, k](const QString& text) {
      // Refilling the box in SyncExplorer fires this signal too; without the test, passing texts
      // would overwrite the user's pattern in the model.
      if (!syncing_) model_.cboPatternText[k] = U(text);
    });
    connect(filExplore[k], &QListWidget::itemSelectionChanged, this,
            [this, k] { FileListSelectionChanged(k); });
    connect(filExplore[k], &QListWidget::itemDoubleClicked, this, [k] { OpenListFile(k); });
    connect(filExplore[k], &QWidget::customContextMenuRequested, this, [this, k](const QPoint& p) {
      mnuSelected->popup(filExplore[k]->viewport()->mapToGlobal(p));
    });
  }
  cboRecent = new QComboBox(panel);
  cboRecent->setObjectName("cboRecent");
  cboRecent->setEditable(true);
  cboRecent->setInsertPolicy(QComboBox::NoInsert);
  // textEdited fires for typing but not for setEditText, so no syncing_ test is needed here.
  connect(cboRecent->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& t) { model_.cboRecentText = U(t); });
  connect(cboRecent->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    model_.cboRecentText = U(cboRecent->currentText());
    ClickRecent();
  });
  connect(cboRecent, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    model_.cboRecentText = U(cboRecent->itemText(i));
    ClickRecent();
  });
  cmdOpen = new QPushButton(tr("Open Window"), panel);
  cmdOpen->setObjectName("cmdOpen");
  connect(cmdOpen, &QPushButton::clicked, this, [] { ClickOpenWindow(); });

  trvFolder = new FolderTreeWidget(&filExplore);
  trvFolder->setParent(panel);
  trvFolder->setObjectName("trvFolder");
  trvFolder->header()->hide();
  trvFolder->setSortingEnabled(true);
  trvFolder->sortByColumn(0, Qt::AscendingOrder);
  trvFolder->setContextMenuPolicy(Qt::CustomContextMenu);
  trvFolder->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // SyncTree makes items for the nodes the expansion added. Its own setExpanded calls also fire
  // this signal, hence the syncing_ test.
  connect(trvFolder, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (syncing_) return;
    ExpandFolderNode(item->data(0, kNodeRole).toInt());
    SyncTree();
  });
  connect(trvFolder, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (syncing_) return;
    auto& nodes = St().mainwin.folderNodes;
    auto i = static_cast<std::size_t>(item->data(0, kNodeRole).toInt());
    // Without this the next SyncTree would find the node still marked expanded and open it again.
    if (i < nodes.size()) nodes[i].expanded = false;
  });
  connect(trvFolder, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    ClickFolderNode(item->data(0, kNodeRole).toInt());
    cboRecent->setFocus();
  });
  // Fires for icon and flag changes as well as text, so syncing_ separates a label edit from
  // SyncTree's updates. A refused rename puts the node's text back, with syncing_ raised so that
  // this setText does not start another rename.
  connect(trvFolder, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (syncing_) return;
    const int node = item->data(0, kNodeRole).toInt();
    if (!RenameFolderNode(node, U(item->text(0)))) {
      syncing_ = true;
      item->setText(0, Q(St().mainwin.folderNodes[static_cast<std::size_t>(node)].text));
      syncing_ = false;
    }
  });
  connect(trvFolder, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { mnuSelFolders->popup(trvFolder->viewport()->mapToGlobal(p)); });
  return panel;
}

// Nodes and items share one index. A node of -1, or one added since the last SyncTree, gives null.
QTreeWidgetItem* frmMain::FolderItem(int node) const {
  if (node < 0 || node >= static_cast<int>(folderItems_.size())) return nullptr;
  return folderItems_[static_cast<std::size_t>(node)];
}

// Copies the selection into the model, in row order, then clears the other list and runs the click
// command. The current item is recorded apart from the selection because Ctrl+click can leave it
// unselected. An empty selection is still recorded, but no command runs and the other list is left
// alone.
void frmMain::FileListSelectionChanged(int list) {
  if (syncing_ || St().mainwin.ExplorerClickBusy) return;
  auto k = static_cast<std::size_t>(list);
  auto* w = filExplore[k];
  model_.filSelected[k].clear();
  for (int i = 0; i < w->count(); ++i)
    if (w->item(i)->isSelected()) model_.filSelected[k].push_back(U(w->item(i)->text()));
  QListWidgetItem* current = w->currentItem();
  model_.filCurrent[k] = current ? U(current->text()) : std::string();
  model_.filCurrentSelected[k] = current && current->isSelected();
  if (model_.filSelected[k].empty()) return;  // a list emptied by the other's click
  // Only one list has a selection at a time.
  syncing_ = true;
  // With syncing_ raised the other list's handler returns at once, so ClickFileList runs for the
  // clicked list alone.
  filExplore[1 - k]->clearSelection();
  filExplore[1 - k]->setCurrentItem(nullptr);
  syncing_ = false;
  ClickFileList(list);
  cboRecent->setFocus();
}

// The tree's items follow the nodes: new nodes get items, a tree built anew starts over.
void frmMain::SyncTree() {
  const auto& w = St().mainwin;
  // A caller may have raised syncing_ already; restoring the old value instead of writing false
  // keeps that guard up.
  const bool wasSyncing = syncing_;
  syncing_ = true;
  // A new build number, or fewer nodes than items, means the indexes no longer match. clear()
  // deletes the items, so folderItems_ must be emptied with it or its pointers would dangle.
  if (shownTreeBuild_ != w.folderTreeBuild || folderItems_.size() > w.folderNodes.size()) {
    trvFolder->clear();
    folderItems_.clear();
    shownTreeBuild_ = w.folderTreeBuild;
  }
  // Only the tail is new: with 3 items and 5 nodes, items 3 and 4 are made. A parent must stand
  // before its children in folderNodes; a node whose parent is -1 or has no item yet goes to the
  // top level.
  for (std::size_t i = folderItems_.size(); i < w.folderNodes.size(); ++i) {
    const ExplorerNode& n = w.folderNodes[i];
    QTreeWidgetItem* item =
        n.parent >= 0 && static_cast<std::size_t>(n.parent) < folderItems_.size()
            ? new QTreeWidgetItem(folderItems_[static_cast<std::size_t>(n.parent)])
            : new QTreeWidgetItem(trvFolder);
    item->setData(0, kNodeRole, static_cast<int>(i));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    folderItems_.push_back(item);
  }
  // Setting only what differs avoids needless repaints and sorting. The walk goes through
  // folderItems_, not rows, so it stays right when a new text moves a row.
  for (std::size_t i = 0; i < w.folderNodes.size(); ++i) {
    const ExplorerNode& n = w.folderNodes[i];
    QTreeWidgetItem* item = folderItems_[i];
    if (item->text(0) != Q(n.text)) item->setText(0, Q(n.text));
    const QIcon& picture = pictures_.For(n.picture);
    if (item->icon(0).cacheKey() != picture.cacheKey()) item->setIcon(0, picture);
    // A node not yet loaded shows the expand arrow without having child items, so the user can
    // open it; once loaded, a folder without children loses the arrow.
    item->setChildIndicatorPolicy(n.loaded ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                           : QTreeWidgetItem::ShowIndicator);
    if (item->isExpanded() != n.expanded) item->setExpanded(n.expanded);
  }
  if (QTreeWidgetItem* sel = FolderItem(w.selectedFolderNode)) {
    if (trvFolder->currentItem() != sel) {
      trvFolder->setCurrentItem(sel);
      trvFolder->scrollToItem(sel);
    }
  }
  syncing_ = wasSyncing;
}

// A list is read again when the folder, its own pattern or filRefresh differs from what it last
// showed. If only the second pattern changed, list 0 is skipped and list 1 refilled. Refilling
// loses the selection, so the model's copy is emptied too.
void frmMain::SyncFileLists() {
  const QString folder = Q(model_.trvFolderTag);
  for (std::size_t k = 0; k < 2; ++k) {
    const QString filter = Q(model_.filExplorePattern[k]);
    if (shownFilRefresh_ == model_.filRefresh && shownFolder_ == folder &&
        shownFilter_[k] == filter)
      continue;
    shownFilter_[k] = filter;
    auto* w = filExplore[k];
    w->clear();
    for (const auto& name : ListExplorerFiles(model_.trvFolderTag, model_.filExplorePattern[k]))
      w->addItem(Q(name));
    model_.filSelected[k].clear();
    model_.filCurrent[k].clear();
    model_.filCurrentSelected[k] = false;
  }
  // Stored after the loop because both lists compare with the old values; set inside it, list 1
  // would pass for current once list 0 was done.
  shownFolder_ = folder;
  shownFilRefresh_ = model_.filRefresh;
}

// Changes only what differs from the model, so a refresh does not disturb the user's cursor. It
// relies on syncing_ being raised: clearing a pattern box fires editTextChanged, which would
// otherwise write the blank text to the model.
void frmMain::SyncExplorer() {
  // The lists take the preferred font size before they are filled: a change afterwards lays
  // out again all they hold.
  QFont f = font();
  f.setPointSize(model_.fontSize);
  for (QWidget* w : std::initializer_list<QWidget*>{filExplore[0], filExplore[1], cboPattern[0],
                                                    cboPattern[1], cboRecent, txtLog, lstQ})
    if (w->font() != f) w->setFont(f);
  for (int k = 0; k < 2; ++k) {
    QStringList items;
    for (const auto& e : model_.cboPatternList[k]) items << Q(e);
    QStringList have;
    for (int i = 0; i < cboPattern[k]->count(); ++i) have << cboPattern[k]->itemText(i);
    if (have != items) {
      cboPattern[k]->clear();
      cboPattern[k]->addItems(items);
    }
    if (cboPattern[k]->currentText() != Q(model_.cboPatternText[k]))
      cboPattern[k]->setCurrentText(Q(model_.cboPatternText[k]));
  }
  QStringList recent;
  for (const auto& r : model_.cboRecentList) recent << Q(r);
  QStringList shown;
  for (int i = 0; i < cboRecent->count(); ++i) shown << cboRecent->itemText(i);
  if (shown != recent) {
    cboRecent->clear();
    cboRecent->addItems(recent);
  }
  // The address line shows the model's text; what the user types is in the model already.
  if (cboRecent->currentText() != Q(model_.cboRecentText))
    cboRecent->setEditText(Q(model_.cboRecentText));
  // A one-time request. Left set, it would select the text again on the next refresh, and the next
  // key typed would replace it.
  if (model_.cboRecentSelectAll) {
    model_.cboRecentSelectAll = false;
    cboRecent->lineEdit()->selectAll();
  }
  SyncTree();
  SyncFileLists();
}

// Adds 8 pixels to the widest text and the 60 twips that LayoutQueue takes off again for the Send
// width. At 15 twips a pixel, a 120 pixel text gives 128 * 15 + 60 = 1980, while texts up to 100
// pixels keep the 1680 minimum.
long frmMain::QueueColumn() const {
  int need = 0;
  for (const QWidget* c : std::initializer_list<const QWidget*>{chkSend, chkRLatent, chkROrder})
    need = std::max(need, c->sizeHint().width());
  return std::max(1680L, PxToTwips(this, need + 8) + 60);
}

// Page sizes go to twips, through the layout functions, and back to pixels. Nothing happens while
// the window is minimized or has no Explore page yet. laidOutFor_ keeps the switches used here.
void frmMain::LayOut() {
  if (isMinimized() || !fraMain[0]) return;
  laidOutFor_ = model_.mnuExSHow;
  auto place = [this](QWidget* w, const TwipRect& r) {
    w->setGeometry(TwipsToPx(this, r.left), TwipsToPx(this, r.top), TwipsToPx(this, r.width),
                   TwipsToPx(this, r.height));
  };
  {
    const long W = PxToTwips(this, fraMain[0]->width()), H = PxToTwips(this, fraMain[0]->height());
    ExplorerLayout L =
        LayoutExplorer(W, H, model_.mnuExSHow[0], model_.mnuExSHow[1], model_.mnuExSHow[2]);
    for (int k = 0; k < 2; ++k) {
      place(filExplore[k], L.list[k]);
      place(cboPattern[k], L.pattern[k]);
    }
    filExplore[1]->setVisible(L.secondListVisible);
    cboPattern[1]->setVisible(L.secondListVisible);
    place(trvFolder, L.tree);
    place(cboRecent, L.recent);
    place(cmdOpen, L.open);
  }
  {
    const long W = PxToTwips(this, fraMain[1]->width()), H = PxToTwips(this, fraMain[1]->height());
    QueueLayout L = LayoutQueue(W, H, QueueColumn());
    place(lstQ, L.list);
    // Send, the latency switch and boxes and the order switch stand in the column left of
    // the log, one row each.
    const long row = kRowHeight;
    // Abort shares the Send row: the rows below hold the latency and order switches.
    place(chkSend, {L.send.left, L.send.top, L.send.width / 2, row});
    // With a 1680 column L.send is 1620 wide: Send takes 0 to 810, Abort 810 to 1590.
    place(cmdAbort, {L.send.width / 2, L.send.top, L.send.width / 2 - 30, row});
    // The four rows need 4 * 330 = 1320 twips. LayoutQueue keeps 1380 below the list, less a gap
    // of 48, so 1332 are there.
    place(chkRLatent, {L.send.left, L.send.top + row, L.send.width, row});
    place(txtRLatent[0], {L.send.left, L.send.top + 2 * row, L.send.width / 2 - 30, row - 30});
    place(txtRLatent[1], {L.send.width / 2, L.send.top + 2 * row, L.send.width / 2 - 30, row - 30});
    place(chkROrder, {L.send.left, L.send.top + 3 * row, L.send.width, row});
    for (int c = 8; c < 11 && c < lstQ->columnCount(); ++c) lstQ->setColumnHidden(c, true);
  }
  PlaceLog();
}

}  // namespace zvl
