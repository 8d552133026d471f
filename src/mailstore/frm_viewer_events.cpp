// frmViewer: showing the logic's state, the list's and the pane's events, keys, layout and
// the inbox.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

#include "core/cnf_cells.h"
#include "core/main_window_log.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "mailstore/frm_viewer.h"
#include "mailstore/qt_folder_tree.h"
#include "mailstore/qt_mail_images.h"
#include "mailstore/viewer_file_cmds.h"

namespace zvl {

namespace {

// Packs the modifiers into bits: Shift 1, Ctrl 2, Alt 4. Comparing with 2 therefore means Ctrl
// alone, as Ctrl with Shift gives 3.
int ShiftState(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
         ((m & Qt::AltModifier) ? 4 : 0);
}

// The character position in the shown text of a byte position in the pane's UTF-8 text.
int CharPos(const std::string& utf8, std::size_t bytes) {
  // Converts the part before the position just as the whole text is converted for the pane, then
  // counts the result. A position past the end is cut back: 50 in a text of 20 bytes counts all
  // 20.
  return static_cast<int>(Shown(utf8.substr(0, std::min(bytes, utf8.size()))).size());
}

}  // namespace

// Brings every control in line with the logic. The rows are filled before the selection, which
// needs them to exist. The flag makes TakeSelection and TabChanged ignore signals caused by these
// changes; without it a half-filled list would be read back as the user's choice.
void frmViewer::Sync() {
  syncing_ = true;
  FillList();
  SyncSelection();
  SyncPane();
  std::array<std::string, 2> stat;
  // When the log has no viewer status, the two labels keep their text.
  if (St().mainLog->ViewerStatus(stat)) {
    lblStat[0]->setText(Q(stat[0]));
    lblStat[1]->setText(Q(stat[1]));
  }
  lblStat[2]->setText(Q(viewer.positionLabel));
  setWindowTitle(viewer.caption.empty() ? QString("View Mail") : Q(viewer.caption));
  cmdTrash[0]->setIcon(MailImage(viewer.trashFull ? "TrashFull" : "TrashEmpty"));
  for (int i = 0; i < 3; ++i) {
    const bool checked[] = {view.shortList, view.longList, view.fullText};
    mnuViewChoice[i]->setChecked(checked[i]);
  }
  for (int i = 0; i < 5; ++i)
    lstMail->headerItem()->setText(i, Q(ColumnCaption(i + 1, sortKey, sortOrder == 1)));
  trvFolder->ShowTree();
  SyncReplyList();
  syncing_ = false;
  // Comes last because it depends on the view, which a command may just have changed.
  LayOut();
}

void frmViewer::FillList() {
  // The revision tells whether the logic's list has changed since it was last drawn. The count is
  // compared too, so a list of the wrong length is always redrawn.
  if (shownRevision_ == viewer.lstMail.Revision() &&
      lstMail->topLevelItemCount() == viewer.lstMail.Count())
    return;
  shownRevision_ = viewer.lstMail.Revision();
  const int count = viewer.lstMail.Count();
  // Surplus rows go from the end and the others are reused: from 12 rows to 9, Qt rows 11, 10 and
  // 9 are removed. Taking an item hands it to the caller, hence the delete.
  while (lstMail->topLevelItemCount() > count)
    delete lstMail->takeTopLevelItem(lstMail->topLevelItemCount() - 1);
  // The logic numbers rows from 1, Qt from 0.
  for (int i = 1; i <= count; ++i) {
    const auto& row = viewer.lstMail.Row(i);
    QTreeWidgetItem* item = lstMail->topLevelItem(i - 1);
    // Giving the list as parent appends the item, so it lands at exactly row i - 1.
    if (!item) item = new QTreeWidgetItem(lstMail);
    item->setText(0, Q(row.text));
    for (int c = 1; c < 8; ++c) item->setText(c, Q(row.Cell(c)));
    item->setIcon(0, MailImage(row.icon));
    item->setData(0, Qt::UserRole, Q(row.key));
  }
}

void frmViewer::SyncSelection() {
  // PaneFocusRule calls this outside Sync as well, so the signals are blocked here too.
  QSignalBlocker block(lstMail);
  const int count = viewer.lstMail.Count();
  for (int i = 1; i <= count; ++i)
    if (QTreeWidgetItem* item = lstMail->topLevelItem(i - 1))
      item->setSelected(viewer.lstMail.Row(i).selected);
  const int shown = viewer.ShownItemIndex;
  if (shown >= 1 && shown <= count) {
    // NoUpdate moves the current row without touching the selection set just above. A shown index
    // of 0 means that no message is shown.
    lstMail->setCurrentItem(lstMail->topLevelItem(shown - 1), 0, QItemSelectionModel::NoUpdate);
    lstMail->scrollToItem(lstMail->topLevelItem(shown - 1));
  }
}

void frmViewer::SyncPane() {
  const MessageDisplay& d = display;
  {
    // Removing a tab or setting the current one raises currentChanged, which must not count as a
    // click.
    QSignalBlocker block(tabView);
    while (tabView->count() > d.tabCount) tabView->removeTab(tabView->count() - 1);
    if (tabView->count() < d.tabCount) tabView->addTab("* &Attachments *");
    // The display counts tabs from 1, the tab bar from 0.
    tabView->setCurrentIndex(d.selectedTab - 1);
  }
  const QString text = Shown(d.pane.text);
  // Setting the text resets the caret, selection and scroll position, so it is done only when the
  // text differs.
  if (rtbView->toPlainText() != text) rtbView->setPlainText(text);
  rtbView->setReadOnly(d.pane.readOnly);
  if (d.pane.caretAtEnd) rtbView->moveCursor(QTextCursor::End);
  lblView->setText(Q(d.pane.caption));
  fraView[0]->setVisible(d.pane.textPageVisible);
  fraView[1]->setVisible(d.attachPageVisible);
  chkView[0]->setChecked(d.chkHeaders);
  chkView[1]->setChecked(d.chkRaw);
  chkView[0]->setEnabled(d.headersEnabled);
  for (QCheckBox* c : chkView) c->setVisible(d.switchesVisible);
  lblReply->setText(Q(d.replyLabel));
  lblReply->setVisible(d.replyVisible);
  cboReply->setVisible(d.replyVisible);
  cmdOpenBook->setVisible(d.pane.openBookVisible);
  cmdOpenBook->setEnabled(d.pane.openBookEnabled);
  cmdDecrypt->setVisible(d.decryptNowVisible);
  // The button leaves the text page when that page is hidden, since it would vanish with its
  // parent.
  cmdDecrypt->setParent(d.pane.textPageVisible ? fraView[0] : fraMessage);
  // Qt hides a widget that gets a new parent, so the visibility has to be set again.
  cmdDecrypt->setVisible(d.decryptNowVisible);
  if (lstAttach->topLevelItemCount() != static_cast<int>(d.pane.Attachments.size()) ||
      d.pane.Attachments.empty()) {
    lstAttach->clear();
    for (const auto& a : d.pane.Attachments) {
      QStringList cells;
      for (const auto& c : AttachmentRow(a)) cells << Q(c);
      new QTreeWidgetItem(lstAttach, cells);
    }
  }
  if (d.attachPageVisible && d.attachSelected >= 0 &&
      d.attachSelected < lstAttach->topLevelItemCount())
    lstAttach->setCurrentItem(lstAttach->topLevelItem(d.attachSelected));
  // A request that is served once: the flag is cleared first, so the next Sync leaves the user's
  // own selection and focus alone.
  if (display.paneFocus) {
    display.paneFocus = false;
    // The display gives the selection in bytes; the text cursor needs character positions.
    const int start = CharPos(d.pane.text, d.infoSelStart);
    const int end = CharPos(d.pane.text, d.infoSelStart + d.infoSelLength);
    QTextCursor cursor = rtbView->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    rtbView->setTextCursor(cursor);
    rtbView->setFocus();
    // Called directly because no FocusIn event arrives when the pane already had the focus.
    PaneFocusRule();
  }
}

// The rows the user selected, taken into the logic.
void frmViewer::TakeSelection() {
  if (syncing_) return;
  // The two lists can differ in length until the next Sync, so only rows present in both are read.
  const int count = std::min(viewer.lstMail.Count(), lstMail->topLevelItemCount());
  for (int i = 1; i <= count; ++i)
    viewer.lstMail.Row(i).selected = lstMail->topLevelItem(i - 1)->isSelected();
}

// Only the shown row stays selected while the pane has the focus.
void frmViewer::PaneFocusRule() {
  viewer.lstMail.SelectOnly(viewer.ShownItemIndex);
  // This can run in the middle of Sync, with the flag already set. Restoring the old value, not
  // false, keeps the rest of that Sync guarded.
  const bool was = syncing_;
  syncing_ = true;
  SyncSelection();
  syncing_ = was;
}

void frmViewer::TabChanged(int index) {
  // Switches made by SyncPane or during a forced resize are ignored; only a real change of tab
  // reaches the display.
  if (syncing_ || display.SuppressEvents) return;
  busy_ = true;
  display.SelectTab(index + 1);
  busy_ = false;
  Sync();
}

// Sorts by one of the five visible columns, counted from 1; other positions are ignored. A second
// click on the same column reverses the order, and a new column starts ascending.
void frmViewer::ColumnClick(int position) {
  if (position < 1 || position > 5) return;
  PaneFocusRule();
  const int shown = viewer.ShownItemIndex;
  // Sorting moves the rows, so the shown message is remembered by key and looked up again: shown
  // at row 4 before, it may be at row 9 after.
  const std::string key = shown > 0 ? viewer.lstMail.Row(shown).key : "";
  const int newKey = SortKeyOfColumn(position);
  if (newKey == sortKey) {
    sortOrder = sortOrder == 0 ? 1 : 0;
  } else {
    sortKey = newKey;
    sortOrder = 0;
  }
  viewer.lstMail.Sort(sortKey, sortOrder == 1);
  viewer.ShownItemIndex = key.empty() ? 0 : viewer.lstMail.Find(key);
  // A key that is not found leaves no message shown.
  if (viewer.ShownItemIndex < 0) viewer.ShownItemIndex = 0;
  viewer.lstMail.SelectOnly(viewer.ShownItemIndex);
  Sync();
}

void frmViewer::SelectAllMessages() {
  // Sync moves the current row to the shown message, so the user's row is kept and restored below.
  // The pointer stays good because the number of rows does not change and FillList reuses its
  // items.
  QTreeWidgetItem* current = lstMail->currentItem();
  const int count = viewer.lstMail.Count();
  for (int i = 1; i <= count; ++i) viewer.lstMail.Row(i).selected = true;
  viewer.lstMail.Changed();
  Sync();
  if (current) lstMail->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  lstMail->setFocus();
}

void frmViewer::ChooseView(int item) {
  if (item == 2)
    ChooseFullText(view);
  else
    ChooseList(view, item == 1);
  Sync();
}

// Called for key presses and releases, so the cursor follows the keys while a drag is under way:
// Ctrl alone shows the delete icon, anything else the trash icon.
void frmViewer::UpdateDragShift(Qt::KeyboardModifiers modifiers) {
  DragShift = ShiftState(modifiers);
  if (QDrag* drag = findChild<QDrag*>())
    drag->setDragCursor(cmdTrash[DragShift == 2 ? 1 : 0]->icon().pixmap(32), Qt::MoveAction);
}

// The drag belongs to the list, which is how UpdateDragShift finds it as a child of the window.
void frmViewer::StartDrag() {
  const int shown = viewer.ShownItemIndex;
  // Returns the current row to the shown message but leaves the selected rows, which are the ones
  // being dragged, as they are.
  if (shown > 0 && shown <= lstMail->topLevelItemCount())
    lstMail->setCurrentItem(lstMail->topLevelItem(shown - 1), 0, QItemSelectionModel::NoUpdate);
  DragShift = ShiftState(QApplication::keyboardModifiers());
  auto* drag = new QDrag(lstMail);
  auto* data = new QMimeData;
  // The data is empty; the format name alone marks the drag as one of messages.
  data->setData("application/x-zvl-messages", QByteArray());
  drag->setMimeData(data);
  drag->setPixmap(cmdTrash[DragShift == 2 ? 1 : 0]->icon().pixmap(32));
  // Returns only when the drag has ended, so the Sync below shows what the drop has changed.
  drag->exec(Qt::MoveAction | Qt::CopyAction);
  Sync();
}

// Gives the row counted from 1. No item gives 0, and so does one that is not at the top level,
// because Qt then returns -1.
int frmViewer::RowOf(const QTreeWidgetItem* item) const {
  return item ? lstMail->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1 : 0;
}

// Sees events of the watched controls before they do. Keys come first, whichever control has them,
// then the mouse on the list, the text pane and the reply label. Returning true keeps the event
// from the control.
bool frmViewer::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    UpdateDragShift(key->modifiers());
    // A key the window uses never reaches the control, so Ctrl+T selects all messages even while
    // the text pane has the focus.
    if (type == QEvent::KeyPress && HandleKey(key->key(), key->modifiers())) return true;
    // Holding an arrow key sends repeated releases. Skipping them means the message is shown when
    // the key is let go, not for every row passed.
    if (type == QEvent::KeyRelease && watched == lstMail && !key->isAutoRepeat()) {
      busy_ = true;
      display.ListKeyUp(RowOf(lstMail->currentItem()));
      busy_ = false;
      // Queued, so the controls are redrawn only after this key release has been fully handled.
      QMetaObject::invokeMethod(
          this, [this] { Sync(); }, Qt::QueuedConnection);
    }
    return false;
  }
  if (watched == lstMail->viewport()) {
    // The cast is valid for mouse events only, so the pointer is read only after a test of the
    // type.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonRelease) {
      // Must run before ListMouseUp, so that the logic already knows the selected rows. A release
      // below the last row passes 0.
      TakeSelection();
      busy_ = true;
      display.ListMouseUp(RowOf(lstMail->itemAt(mouse->position().toPoint())),
                          mouse->button() == Qt::LeftButton);
      busy_ = false;
      Sync();
    } else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) &&
               lstMail->itemAt(mouse->position().toPoint())) {
      // Eating the move stops the list from extending its selection while the messages are
      // dragged.
      StartDrag();
      return true;
    }
  }
  if (watched == rtbView->viewport() || watched == rtbView) {
    if (type == QEvent::FocusIn) PaneFocusRule();
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress && mouse->button() != Qt::RightButton) {
      // Taken before the text edit handles the press, which would clear the selection. If the
      // click becomes a double click, this is what gets restored: characters 10 to 25 are kept as
      // start 10 and length 15.
      savedSelStart_ = static_cast<std::size_t>(rtbView->textCursor().selectionStart());
      savedSelLength_ =
          static_cast<std::size_t>(rtbView->textCursor().selectionEnd()) - savedSelStart_;
      PaneFocusRule();
    } else if (type == QEvent::MouseButtonDblClick) {
      // A double click in the pane switches to full text. The selection is put back only at the
      // following release, after Qt's own word selection.
      ChooseFullText(view);
      PaneFocusRule();
      restoreSelection_ = true;
      LayOut();
    } else if (type == QEvent::MouseButtonRelease && restoreSelection_) {
      restoreSelection_ = false;
      QTextCursor c = rtbView->textCursor();
      c.setPosition(static_cast<int>(savedSelStart_));
      c.setPosition(static_cast<int>(savedSelStart_ + savedSelLength_), QTextCursor::KeepAnchor);
      rtbView->setTextCursor(c);
      Sync();
      return true;
    }
  }
  if (watched == lblReply && type == QEvent::MouseButtonRelease) {
    display.ReplyLabelClick();
    Sync();
  }
  return QMainWindow::eventFilter(watched, event);
}

// Serves keys that come to the window itself, such as those the focused control did not accept.
void frmViewer::keyPressEvent(QKeyEvent* event) {
  UpdateDragShift(event->modifiers());
  if (HandleKey(event->key(), event->modifiers())) return event->accept();
  QMainWindow::keyPressEvent(event);
}

void frmViewer::keyReleaseEvent(QKeyEvent* event) {
  UpdateDragShift(event->modifiers());
  QMainWindow::keyReleaseEvent(event);
}

// The keys the window handles before the focused control; true when one was used.
bool frmViewer::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  // The program's function keys have first call. They are told only whether some modifier is down,
  // not which one.
  if (HandleWindowFunctionKey(key, ShiftState(modifiers) != 0 ? 1 : 0)) return true;
  const int shift = ShiftState(modifiers);
  // Beyond this point only plain keys and Ctrl alone count; Ctrl with Shift (3) or Alt (4) is left
  // to the control.
  if (shift != 0 && shift != 2) return false;
  if (shift == 2) {
    switch (key) {
      case Qt::Key_L: ChooseView(1); return true;
      case Qt::Key_U: ChooseView(2); return true;
      case Qt::Key_T: SelectAllMessages(); return true;
      // Clicking the button runs whatever is connected to it, so key and mouse share one path.
      case Qt::Key_Insert: cmdTrash[0]->click(); return true;
      case Qt::Key_Delete: cmdTrash[1]->click(); return true;
      case Qt::Key_S:
        RunOnSelection([this] {
          TakePaneText();
          SaveShownMessage(viewer, display, false);
        });
        return true;
      case Qt::Key_O: mnuText[1]->trigger(); return true;
      case Qt::Key_P: Print(); return true;
      case Qt::Key_D: EditKey(2); return true;
      case Qt::Key_Y: mnuClipMsg->trigger(); return true;
      case Qt::Key_F: Find(0); return true;
      case Qt::Key_M: Find(1); return true;
      case Qt::Key_G: Find(2); return true;
    }
    // Other Ctrl keys are passed on, so that the text pane can still copy with Ctrl+C.
    return false;
  }
  if (key == Qt::Key_F7) {
    ShowConfigDialog(1, 0);
    return true;
  }
  if (key == Qt::Key_F1) {
    ShowHelp(0, "#ViewMail", "2");  // as the Help menu's first item
    return true;
  }
  return false;
}

// Laid out again once shown: the list's columns take their shares of its real width.
void frmViewer::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!isMinimized()) LayOut();
}

// A window below the minimum size is enlarged again. That raises another resize event, which
// returns at once because of the flag, so the layout runs once at the final size.
void frmViewer::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isMinimized() || display.SuppressEvents) return;
  const QSize minimum(TwipsToPx(this, kViewerMinWidth), TwipsToPx(this, kViewerMinHeight));
  if (width() < minimum.width() || height() < minimum.height()) {
    display.SuppressEvents = true;
    resize(std::max(width(), minimum.width()), std::max(height(), minimum.height()));
    display.SuppressEvents = false;
  }
  LayOut();
}

// LayOutViewer works in twips, so the window size is converted on the way in and the rectangles on
// the way out. Children of the message pane and its pages are placed relative to their parent.
void frmViewer::LayOut() {
  QWidget* c = centralWidget();
  auto px = [this](long twips) { return TwipsToPx(this, static_cast<double>(twips)); };
  auto place = [&px](QWidget* w, const Rect& r) {
    w->setGeometry(px(r.left), px(r.top), px(r.width), px(r.height));
  };
  const ViewerLayout l =
      LayOutViewer(PxToTwips(this, c->width()), PxToTwips(this, c->height()), view, 756);
  // Full text leaves only the message pane, so the tree and the list are hidden.
  trvFolder->setVisible(!view.fullText);
  lstMail->setVisible(!view.fullText);
  place(trvFolder, l.tree);
  place(lstMail, l.list);
  place(fraMessage, l.message);
  for (int i = 0; i < 3; ++i) place(lblStat[i], l.stat[i]);
  place(tabView, {0, 0, l.tabs.width, 380});
  tabView->setStyleSheet(QString("QTabBar::tab { width: %1px; }").arg(px(l.tabWidth)));
  for (QWidget* page : fraView) place(page, l.page);
  for (int i = 0; i < 2; ++i) {
    cmdTrash[i]->setGeometry(px(l.trashLeft[i]), 0, px(480), px(360));
    cmdNavigate[i]->setGeometry(px(l.navigateLeft[i]), 0, px(480), px(360));
  }
  place(rtbView, l.pane);
  // The caption ends where the Headers switch begins; with no such position it takes the whole
  // page width.
  lblView->setGeometry(0, 0, px(l.headersLeft > 0 ? l.headersLeft : l.page.width), px(280));
  chkView[0]->setGeometry(px(l.headersLeft), 0, px(1300), px(280));
  chkView[1]->setGeometry(px(l.rawLeft), 0, px(1000), px(280));
  lblReply->setGeometry(px(l.replyLabelLeft), 0, px(1180), px(280));
  cboReply->setGeometry(px(l.replyBoxLeft), 0, px(1640), px(300));
  cmdOpenBook->setGeometry(px(l.openBookLeft), 0, px(1580), px(300));
  // Centred across the page: with a page 9000 wide, the 1600 wide button runs from 3700 to 5300.
  cmdDecrypt->setGeometry(px(l.page.width / 2 - 800), px(l.page.height / 2), px(1600), px(360));
  place(lstAttach, l.attachList);
  for (int i = 0; i < 2; ++i)
    lblAttach[i]->setGeometry(px(160), px(l.noticeTop[i]), px(l.noticeWidth), px(180));
  // Placed by its right edge, hence its own width of 2000 is taken off.
  cmdAttach[0]->setGeometry(px(l.saveRight - 2000), px(l.buttonsTop), px(2000), px(380));
  cmdAttach[1]->setGeometry(px(l.saveOpenLeft), px(l.buttonsTop), px(2000), px(380));
  for (int i = 0; i < 4; ++i) lstAttach->setColumnWidth(i, l.attachColumns[i]);
  // Must follow the placing of the list, whose new width it divides among the columns.
  FitListColumns();
}

// The list's width for its columns: inside the frame, with room kept for the scroll bar.
int frmViewer::ListRoom() const {
  // The scroll bar's room is taken off even when none shows, so the columns do not shift when one
  // appears. A list 400 wide with a frame of 1 and a bar of 17 leaves 381.
  return lstMail->width() - 2 * lstMail->frameWidth() -
         lstMail->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstMail);
}

std::array<int, 5> frmViewer::ListColumnWidths() const {
  std::array<int, 5> widths{};
  for (int i = 0; i < 5; ++i) widths[static_cast<std::size_t>(i)] = lstMail->columnWidth(i);
  return widths;
}

void frmViewer::FitListColumns() {
  // The shares are taken once the window shows at its real size; before that the list's room
  // is only a placeholder.
  if (!isVisible() || ListRoom() <= 0) return;
  // The first time, the shares come from the widths Load has set; later only the user's dragging
  // changes them.
  if (!columnSharesSet_) {
    columnShares_ = SharesOfColumns(ListColumnWidths(), ListRoom(), true);
    columnSharesSet_ = true;
  }
  const std::array<int, 5> widths = ColumnWidthsFor(columnShares_, ListRoom());
  // Tells the sectionResized handler that these changes are not the user's.
  fittingColumns_ = true;
  for (int i = 0; i < 5; ++i) lstMail->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
  fittingColumns_ = false;
}

// The timer serves as a mailbox: a command is left in its Tag and carried out at a tick. The timer
// is stopped first, so one request runs once, and it is started again only when the window is busy
// and the command has to wait.
void frmViewer::InboxTick() {
  if (!St().ViewerLoaded) return;
  tmrUpdate.SetEnabled(false);
  if (busy_ || display.waitingForRegistry) {
    tmrUpdate.SetEnabled(true);  // runs once the window's own work is done
    return;
  }
  const char letter = ViewerCommandLetter(tmrUpdate.Tag);
  // Cleared before the command runs, so a request that arrives meanwhile is not wiped out.
  tmrUpdate.Tag.clear();
  RunCommand(letter);
}

// R applies the fonts and opens the default inbox, D rebuilds the folder tree and F reloads the
// message list. Any other letter only redraws the window.
void frmViewer::RunCommand(char letter) {
  busy_ = true;
  if (letter == 'R') {
    ApplyViewerFonts("");
    viewer.DefaultInbox();
  } else if (letter == 'D') {
    viewer.BuildFolderTree(viewer.MailRoot, false);
  } else if (letter == 'F') {
    viewer.LoadMessageList(false);
  }
  busy_ = false;
  Sync();
}

void frmViewer::ShowMessage(int position) {
  display.ShowListItem(position);
  // The logic can call back while Sync is running, and a nested Sync would clear the flag too
  // early.
  if (!syncing_) Sync();
  // In full text the list is hidden, so the focus stays where it is.
  if (lstMail->isVisible()) lstMail->setFocus();
}

// Qt deletes a window closed this way later, from the event loop, so the logic that made this call
// can still return into it.
void frmViewer::CloseViewer() { close(); }

// Qt keeps override cursors on a stack, so each call with true needs one with false, or the wait
// cursor stays.
void frmViewer::BusyPointer(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void frmViewer::Refreshed() {
  if (!syncing_) Sync();
}

void ShowViewerWindow() {
  frmViewer* w = frmViewer::Loaded();
  w->show();
  w->raise();
  w->activateWindow();
}

int ViewerWindowState() {
  frmViewer* w = frmViewer::Window();
  if (!w) return 0;
  // Minimised is tested first, so a window that is both minimised and maximised reports 1.
  return w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
}

void CloseViewerWindow() {
  if (frmViewer* w = frmViewer::Window()) w->close();
}

// Does nothing without a viewer. Any state other than 1 or 2 returns the window to normal.
void SetViewerWindowState(int state) {
  if (frmViewer* w = frmViewer::Window())
    w->setWindowState(state == 2   ? Qt::WindowMaximized
                      : state == 1 ? Qt::WindowMinimized
                                   : Qt::WindowNoState);
}

}  // namespace zvl
