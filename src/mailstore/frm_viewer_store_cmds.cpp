// frmViewer: the menu items and buttons of the commands on the selected messages (move,
// delete, wipe, mark, empty the trash) and of the file, text and clipboard commands.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include "core/language.h"
#include "core/message_box.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/frm_viewer.h"
#include "mailstore/message_import.h"
#include "mailstore/move_messages.h"
#include "mailstore/qt_folder_tree.h"
#include "mailstore/viewer_file_cmds.h"
#include "mailstore/viewer_find.h"
#include "platform/files.h"
#include "platform/qt_printer.h"

namespace zvl {

namespace {

// A drag has to offer this format, as well as come from the list itself, before a trash button
// takes it.
constexpr char kMessagesMime[] = "application/x-zvl-messages";

// Runs a trash button's click for messages dragged from the message list; any other drop is
// ignored.
class TrashDropFilter : public QObject {
 public:
  TrashDropFilter(QToolButton* button, QWidget* list)
      : QObject(button), button_(button), list_(list) {}

 protected:
  // Returns true for drag enter, move and drop, so the button's own handling never sees them. All
  // other events go on to the button. The drag enter and move event classes derive from
  // QDropEvent, which makes the one cast fit all three.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* e = static_cast<QDropEvent*>(event);
      if (FromList(e))
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      if (FromList(e)) {
        e->acceptProposedAction();
        // The click is queued, so the move or delete command starts from the event loop after this
        // drop handler has returned, not from inside the drop.
        QMetaObject::invokeMethod(
            button_, [b = button_] { b->click(); }, Qt::QueuedConnection);
      }
      return true;
    }
    return false;
  }

 private:
  // source() is null for a drag started in another program, so such a drag fails here whatever
  // formats it offers.
  bool FromList(const QDropEvent* e) const {
    return e->source() == list_ && e->mimeData()->hasFormat(kMessagesMime);
  }
  QToolButton* button_;
  QWidget* list_;
};

// The byte position in a pane text of a character position of the pane as Qt shows it (a
// CR LF is one character there).
std::size_t ByteOfChar(const std::string& text, int chars) {
  // For "a\r\nb" and chars 2, "a" takes i to 1 and the CR LF takes it to 3, the byte of "b". A
  // position past the end gives text.size().
  std::size_t i = 0;
  for (int n = 0; i < text.size() && n < chars; ++n) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      i += 2;
      continue;
    }
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    if (lead >= 0xF0) ++n;  // a character beyond the BMP is two QChars
  }
  return i;
}

}  // namespace

// The selection is taken first because the logic works on viewer, not on the widgets. Inside, the
// zvl:: prefix is needed: without it the name would mean this method.
void frmViewer::MoveSelectedMessages(const std::string& folder, int mode) {
  TakeSelection();
  busy_ = true;
  zvl::MoveSelectedMessages(viewer, folder, mode);
  busy_ = false;
  Sync();
}

// Runs a command of the selected messages with the window's selection, then shows the result.
void frmViewer::RunOnSelection(const std::function<void()>& command) {
  TakeSelection();
  // busy_ covers just the command and is cleared again before Sync() updates the window.
  busy_ = true;
  command();
  busy_ = false;
  Sync();
}

// Wraps an action so that a trigger takes the selection, then the pane's text, runs the action and
// ends in Sync(). The action is returned so that callers can keep it and enable or disable it
// later.
template <typename Action>
QAction* frmViewer::ConnectCommand(QAction* a, Action action) {
  connect(a, &QAction::triggered, this, [this, action] {
    RunOnSelection([this, action] {
      TakePaneText();
      action();
    });
  });
  return a;
}

template <typename Action>
QAction* frmViewer::AddCommand(QMenu* menu, const char* caption, Action action) {
  return ConnectCommand(menu->addAction(caption), action);
}

void frmViewer::BuildMessageCommands(QMenu* file) {
  QMenu* moveTo = mnuSelected->addMenu("&Move To");
  // The submenu is filled anew at each opening, so it follows the current viewer.moveMenu.
  connect(moveTo, &QMenu::aboutToShow, this, [this, moveTo] {
    moveTo->clear();
    for (const auto& item : viewer.moveMenu) {
      // The caption's first "&" marks its access key; an "&" of the name shows as itself.
      const std::string shown = "&" + ReplaceAll(item.caption.substr(1), "&", "&&");
      // A caption "&R&D" becomes "&R&&D", shown as R&D with R as its access key. Captions need at
      // least one character, since substr(1) throws on an empty string. The folder is captured by
      // copy, so the item does not depend on the moveMenu entry living on.
      connect(moveTo->addAction(Q(shown)), &QAction::triggered, this,
              [this, folder = item.folder] { MoveSelectedMessages(folder, 2); });
    }
  });
  const char* removeItems[] = {"D&elete", "Delete &Original", "Delete De&crypted", "-",
                               "&Wipe",   "Wipe Ori&ginal",   "Wi&pe Decrypted"};
  // k is both the slot in mnuDeleteSel and the item number given to DeleteSelectedMessages: 0 to 2
  // delete, 4 to 6 wipe. Slot 3 belongs to the separator and gets no action here, so reordering
  // the captions changes what the items do.
  for (int k = 0; k < 7; ++k) {
    if (k == 3) {
      mnuSelected->addSeparator();
      continue;
    }
    mnuDeleteSel[static_cast<std::size_t>(k)] = mnuSelected->addAction(removeItems[k]);
    connect(mnuDeleteSel[static_cast<std::size_t>(k)], &QAction::triggered, this,
            [this, k] { RunOnSelection([this, k] { DeleteSelectedMessages(viewer, k); }); });
  }
  mnuSelected->addSeparator();
  const char* markItems[] = {"Mark &Read", "Mark &Unread"};
  for (int k = 0; k < 2; ++k)
    connect(mnuSelected->addAction(markItems[k]), &QAction::triggered, this,
            [this, k] { RunOnSelection([this, k] { MarkSelectedMessages(viewer, k == 1); }); });
  connect(file->addAction("Empt&y Trash"), &QAction::triggered, this,
          [this] { RunOnSelection([this] { EmptyTrash(viewer); }); });
  connect(cmdTrash[0], &QToolButton::clicked, this, [this] {
    lstMail->setFocus();
    MoveSelectedMessages(viewer.MailRoot + "/Trash", 2);
  });
  connect(cmdTrash[1], &QToolButton::clicked, this, [this] {
    lstMail->setFocus();
    // Goes through the Delete menu item, so button and menu share one handler.
    mnuDeleteSel[0]->trigger();
  });
  for (QToolButton* button : cmdTrash) {
    // Qt delivers drag events just to widgets that accept drops, so the filter needs this. The
    // button is the filter's parent and deletes it. A drop ends in the button's click handler,
    // which works on the window's selection and not on the dragged data.
    button->setAcceptDrops(true);
    button->installEventFilter(new TrashDropFilter(button, lstMail));
  }
}

void frmViewer::BuildFileCommands(QMenu* file) {
  auto add = [this](QMenu* menu, const char* caption, auto&& action) {
    return AddCommand(menu, caption, action);
  };
  file->addSeparator();
  // Text after the tab is drawn in the menu's shortcut column; it does not bind the key.
  mnuSave[0] =
      add(file, "&Save Message\tCtrl+S", [this] { SaveShownMessage(viewer, display, false); });
  mnuSave[1] =
      add(file, "Save Message &As...", [this] { SaveShownMessage(viewer, display, true); });
  add(mnuSelected, "&Save As...", [this] { SaveSelectedMessages(viewer, false); });
  add(mnuSelected, "&Append As...", [this] { SaveSelectedMessages(viewer, true); });
  add(file, "I&mport Messages...", [this] { ImportMessages(viewer); });
  file->addSeparator();
  const char* texts[] = {"&New Text", "&Load Text File\tCtrl+O", "&Insert Text File",
                         "Save Te&xt As..."};
  // The index is the item number TextCommand tests: 0 new, 1 load, 2 insert, 3 save.
  for (int i = 0; i < 4; ++i)
    mnuText[static_cast<std::size_t>(i)] = add(file, texts[i], [this, i] { TextCommand(i); });
  mnuPrint = add(file, "&Print\tCtrl+P", [this] { Print(); });
  // The tree's own entries, in the menu bar and on its right click alike.
  QAction* folders[] = {trvFolder->mnuNewFolder, trvFolder->mnuRenameFolder,
                        trvFolder->mnuDeleteFolder};
  for (int i = 0; i < 3; ++i) ConnectCommand(folders[i], [this, i] { FolderCommand(viewer, i); });
  // The enabled states are worked out as the menu opens. Saving under a new name needs a shown
  // message file, plain Save also needs display.chkRaw, and insert, save text and print need the
  // text page. TextCommand and Print test the page again themselves.
  connect(file, &QMenu::aboutToShow, this, [this] {
    TakePaneText();
    const bool shown = !ShownMessageFile(viewer, display).empty();
    mnuSave[1]->setEnabled(shown);
    mnuSave[0]->setEnabled(shown && display.chkRaw);
    for (QAction* a : {mnuText[2], mnuText[3], mnuPrint})
      a->setEnabled(display.pane.textPageVisible);
  });
}

void frmViewer::BuildEditCommands() {
  auto add = [this](QMenu* menu, const char* caption, auto&& action) {
    return AddCommand(menu, caption, action);
  };
  // Typing is copied into display.pane.text at once; a change made while syncing_ is set is not
  // copied back.
  connect(rtbView, &QPlainTextEdit::textChanged, this, [this] {
    if (!syncing_) TakePaneText();
  });
  mnuEdit->addSeparator();
  const char* keys[] = {"Und&o     [Ctrl+Z]", "&Copy     [Ctrl+C]", "Copy Appen&d\tCtrl+D",
                        "Cu&t     [Ctrl+X]", "&Paste     [Ctrl+V]"};
  // These items bypass AddCommand, so they neither take the selection nor call Sync(). The order
  // must match the key table in EditKey.
  for (int i = 0; i < 5; ++i)
    connect(mnuEdit->addAction(keys[i]), &QAction::triggered, this, [this, i] { EditKey(i); });
  mnuClipMsg = add(mnuEdit, "Cop&y Message\tCtrl+Y", [this] { CopyShownMessage(viewer, display); });
  connect(mnuEdit->addAction("Select &All Text\tCtrl+A"), &QAction::triggered, this,
          [this] { rtbView->selectAll(); });
  const char* finds[] = {"&Find...\tCtrl+F", "Find In &Messages...\tCtrl+M", "Find A&gain\tCtrl+G"};
  // Find takes the pane text and calls Sync() itself where it needs to, so it is connected
  // directly.
  for (int i = 0; i < 3; ++i)
    connect(mnuEdit->addAction(finds[i]), &QAction::triggered, this, [this, i] { Find(i); });
}

void frmViewer::BuildClipboardCommands(QMenu* tools) {
  const char* clips[] = {"Load Clip&board...", "Save Cl&ipboard As...", "App&end Clipboard As..."};
  for (int i = 0; i < 3; ++i) AddCommand(tools, clips[i], [i] { ClipboardFileCommand(i); });
}

// The pane's text as the user edited it, taken into the logic before a command reads it.
void frmViewer::TakePaneText() {
  // A read-only pane keeps the text the logic holds. toPlainText() returns LF line ends, so
  // copying it back would lose any CR LF there.
  if (!rtbView->isReadOnly()) display.pane.text = U(rtbView->toPlainText());
}

// Runs as an AddCommand action: the pane text is already taken on entry, and the display fields
// set here reach the widgets in the Sync() that follows.
void frmViewer::TextCommand(int item) {
  auto& P = St().PData;
  if ((item == 2 || item == 3) && !display.pane.textPageVisible) return;
  std::string path;
  if (item == 3) {
    // When the shown item is a text file, or the pane is tagged "Text", the dialog proposes that
    // item's file in the current folder; otherwise it proposes the last save path.
    const int shown = viewer.ShownItemIndex;
    if (shown > 0 &&
        (display.pane.tag == "Text" ||
         viewer.MailIndex.at(static_cast<std::size_t>(viewer.lstMail.Row(shown).slot)).Kind ==
             kind::TextFile))
      P[PD::TextSavePath] =
          St().mailstore.CurrentMailFolder + "/" +
          viewer.MailIndex.at(static_cast<std::size_t>(viewer.lstMail.Row(shown).slot)).FileName;
    path = ShowSaveDialog(SplitPath(P[PD::TextSavePath], 0), SplitPath(P[PD::TextSavePath], 1),
                          Lang(LangId::SaveText), 34822,
                          "All Files (*.*)|*.*|Text File (*.TXT)|*.TXT", 1);
    if (path.empty()) return;
    // The path is remembered before the write, so it stays the next proposal even if writing
    // fails.
    P[PD::TextSavePath] = path;
    std::string error;
    // Mode 0600 lets just the owner read and write the file.
    if (!WriteFileAtomic(path, display.pane.text, &error, 0600))
      MsgBox(error, mb::Critical, Lang(LangId::Error));
    viewer.LoadMessageList(false);
    return;
  }
  // New Text (0) skips the dialog and leaves path empty. That also skips the read below, so bytes
  // stays empty and the pane starts blank.
  if (item == 1 || item == 2) {
    path = ShowOpenDialog(SplitPath(P[PD::TextLoadPath], 0), SplitPath(P[PD::TextLoadPath], 1),
                          Lang(LangId::OpenDocument), 4100,
                          "All Files (*.*)|*.*|Text File (*.TXT)|*.TXT", 1);
    if (path.empty()) return;
    P[PD::TextLoadPath] = path;
  }
  std::string bytes;
  // A failed read returns before the pane is touched, so the text there survives.
  if (!path.empty() && !ReadFileBytes(path, bytes)) {
    MsgBox("Cannot read " + path, mb::Critical, Lang(LangId::Error));
    return;
  }
  if (item == 2) {
    rtbView->insertPlainText(Shown(bytes));
    TakePaneText();
  } else {
    // Item 0 is shown first and the assignments after it come last, so they decide how the pane
    // looks: an editable text page without switches or reply.
    display.ShowListItem(0);
    display.selectedTab = 1;
    display.pane.textPageVisible = true;
    display.switchesVisible = display.replyVisible = display.pane.openBookVisible = false;
    display.pane.caption = path;
    // Both tags are set; the save branch above tests display.pane.tag for this value.
    display.pane.tag = viewer.textPaneTag = "Text";
    display.pane.readOnly = false;
    display.pane.text = bytes;
    display.paneFocus = true;
    viewer.UpdateFolderSummary();
  }
  viewer.LoadMessageList(false);
}

void frmViewer::Print() {
  if (!display.pane.textPageVisible) return;
  // The printer is made at the first print and kept for later ones.
  if (!printer) printer = MakeQtPrinter();
  const QTextCursor c = rtbView->textCursor();
  // selectedText() separates paragraphs with U+2029, which is turned into a line feed before
  // printing. Without a selection the whole text is printed.
  const std::string text = c.hasSelection() ? U(c.selectedText().replace(QChar(0x2029), '\n'))
                                            : U(rtbView->toPlainText());
  std::string error;
  if (!printer->PrintText(text, U(windowTitle()), &error))
    MsgBox(error, mb::Critical, Lang(LangId::Error));
}

// Undo, Copy, Copy Append, Cut and Paste on the control that has the focus.
void frmViewer::EditKey(int item) {
  QWidget* target = QApplication::focusWidget();
  if (!target) return;
  // Copy Append must read the clipboard before the key press replaces it. With "ab" there and "cd"
  // selected, the clipboard ends as "abcd", with no separator added.
  const std::string kept = item == 2 ? St().clipboard->Text() : "";
  const Qt::Key keys[] = {Qt::Key_Z, Qt::Key_C, Qt::Key_C, Qt::Key_X, Qt::Key_V};
  // Sending the keys lets each control apply its own undo, copy, cut or paste. sendEvent returns
  // after the target has handled the event, so the clipboard can be read straight after.
  QKeyEvent press(QEvent::KeyPress, keys[item], Qt::ControlModifier);
  QKeyEvent release(QEvent::KeyRelease, keys[item], Qt::ControlModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
  if (item == 2) St().clipboard->SetText(kept + St().clipboard->Text());
}

// Find (0), Find In Messages (1) and Find Again (2).
void frmViewer::Find(int item) {
  // Find Again with nothing searched yet acts as Find and asks for the text.
  if (item == 2 && FindText.empty()) item = 0;
  if ((item == 0 || (item == 2 && FindMode == 0)) && !display.pane.textPageVisible) return;
  if (item != 2) {
    // The box starts with the last search text. Cancelling or an empty answer returns before
    // FindText and FindMode change, so Find Again still repeats the earlier search.
    std::string answer = FindText;
    if (!St().ui->InputBox(Lang(LangId::TextToFind),
                           Lang(item == 0 ? LangId::Find : LangId::FindMessages), answer) ||
        answer.empty())
      return;
    FindText = answer;
    FindMode = item == 0 ? 0 : 1;
    // A new search through the messages starts at the top of the pane, while Find starts from the
    // cursor.
    if (FindMode == 1) rtbView->moveCursor(QTextCursor::Start);
  }
  TakePaneText();
  std::size_t at = ByteOfChar(display.pane.text, rtbView->textCursor().selectionStart());
  if (FindMode == 0) {
    at = FindInPane(display.pane.text, FindText, at + 1, true);
  } else {
    busy_ = true;
    display.SuppressEvents = true;
    // A miss is turned into npos, so both modes share the failure test below.
    if (!FindInMessages(viewer, display, FindText, at)) at = std::string::npos;
    display.SuppressEvents = false;
    busy_ = false;
    // The search may have put another message in the pane, so the widget has to be updated before
    // the cursor is placed in it.
    Sync();
  }
  QTextCursor c = rtbView->textCursor();
  if (at == std::string::npos) {
    QApplication::beep();
    c.setPosition(c.selectionStart());
  } else {
    // The way back from ByteOfChar: the text before the match is converted as for display and its
    // length is the Qt position. A byte offset used directly would drift after each CR LF or
    // multibyte character.
    const int from = static_cast<int>(Shown(display.pane.text.substr(0, at)).size());
    c.setPosition(from);
    // The anchor stays at the match's start and the cursor goes to its end, so selectionStart()
    // gives Find Again the place of this match.
    c.setPosition(from + static_cast<int>(Shown(FindText).size()), QTextCursor::KeepAnchor);
  }
  rtbView->setTextCursor(c);
  if (rtbView->isVisible()) rtbView->setFocus();
}

}  // namespace zvl
