// frmViewer: the Tools menu (retrieval, decryption, Test Esub, key rings) and the controls that
// hand the shown message on: "Decrypt &Now", the Reply Via box, "Open &Book" and the status
// labels.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "core/language.h"
#include "core/pdata_cells.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "mailstore/frm_viewer.h"
#include "mailstore/move_messages.h"
#include "mailstore/viewer_decrypt.h"
#include "mailstore/viewer_esub.h"
#include "mailstore/viewer_reply.h"
#include "pgp/key_choice.h"
#include "pgp/key_transfer.h"

namespace zvl {

namespace {

// The move of an old decrypted copy into the trash, as any move of a mail file.
void MoveIntoTrash(const std::string& source, const std::string& target) {
  MoveMailFile(source, target);
}

// Calls `onEvent` for the events of one object; true from it eats the event.
class EventHook : public QObject {
 public:
  // The hook becomes a child of the object it watches and is deleted with it, so callers can
  // create one with new and keep no pointer.
  EventHook(QObject* watched, std::function<bool(QEvent*)> onEvent)
      : QObject(watched), onEvent_(std::move(onEvent)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override { return onEvent_(event); }

 private:
  std::function<bool(QEvent*)> onEvent_;
};

bool IsEnter(QEvent* event) {
  // The type is tested before the cast, since only key events may be read as QKeyEvent.
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Qt reports the main key as Return and the keypad key as Enter.
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Unlike the entries that only print a key after a tab, the key texts in these tables become real
// Qt shortcuts. The loop index is captured by value and tells the called function which entry was
// chosen.
void frmViewer::BuildToolsMenu(QMenu* tools) {
  const char* checks[] = {"&Check Email", "Get &News", "Check Email And Ne&ws",
                          "&Abort Connection\tF8"};
  const char* checkKeys[] = {"Ctrl+E", "Ctrl+N", "Ctrl+W", ""};
  for (int i = 0; i < 4; ++i) {
    QAction* a = tools->addAction(checks[i], this, [i] { CheckMailEntry(i); });
    if (*checkKeys[i]) a->setShortcut(QKeySequence(checkKeys[i]));
  }
  tools->addSeparator();
  QMenu* decrypt = tools->addMenu("&Decrypt");
  const char* items[] = {"&Clipboard", "&File...", "&Selected Messages", "Ca&ncel"};
  const char* itemKeys[] = {"Ctrl+B", "Ctrl+H", "", ""};
  for (int i = 0; i < 4; ++i) {
    QAction* a = decrypt->addAction(items[i], this, [this, i] { RunDecryptMenu(i); });
    if (*itemKeys[i]) a->setShortcut(QKeySequence(itemKeys[i]));
  }
  // Diagnostic Mode is index 4, after the four entries of the loop. Load sets its mark, so this
  // menu must be built before Load runs.
  mnuDiagnostic = decrypt->addAction("&Diagnostic Mode", this, [this] { RunDecryptMenu(4); });
  mnuDiagnostic->setCheckable(true);
  // The header text is read at the click, so it belongs to the message shown then.
  tools->addAction("&Test Esub", this, [this] { TestEsub(display.pane.ShortHeaderText); });
  tools->addSeparator();
  tools->addAction("&View PGP Keyring", this, [] { ChooseKey(Lang(LangId::PgpKeyRing), ""); });
  tools->addAction("View Mi&x Keyring", this, [] { ShowConfigDialog(3, 3); });
  tools->addAction("Add &Key From Clipboard", this, [] { ImportKeysFromClipboard(); });
  mnuSelected->addAction("&Decrypt", this, [this] {
    DecryptSelected(viewer, MoveIntoTrash);
    Sync();
  });
}

void frmViewer::RunDecryptMenu(int index) {
  DecryptMenu(index, viewer, MoveIntoTrash);
  // This text survives the Sync below unless the log has a viewer status of its own to show.
  if (index == 3) lblStat[1]->setText(Q(Lang(LangId::DecryptionCancelled)));
  // Qt has already flipped the mark on the click; setting it from the stored cell makes it follow
  // the real setting.
  mnuDiagnostic->setChecked(St().PData[PD::DecryptDiagnosticMode] == "True");
  Sync();
}

void frmViewer::ConnectCommandControls() {
  connect(cmdDecrypt, &QPushButton::clicked, this, [this] {
    // Sync may hide the button, and Qt passes the focus on when a focused control is hidden.
    // Moving it to the list first decides where it goes.
    lstMail->setFocus();
    DecryptNow(viewer, display);
    Sync();
  });
  connect(cmdOpenBook, &QPushButton::clicked, this, [this] {
    OpenMessageBook(viewer, display);
    Sync();
  });
  // A combo box has a line edit only once it is editable, so this must come before the hook below.
  cboReply->setEditable(true);
  // Activated is raised by a user's choice, not by SyncReplyList refilling the box.
  connect(cboReply, &QComboBox::activated, this, [this] { RunReplyVia(false); });
  new EventHook(cboReply->lineEdit(), [this](QEvent* e) {
    if (!IsEnter(e)) return false;
    RunReplyVia(true);
    // Eating the key stops Qt's own handling of Enter, which could add the typed text to the list
    // and raise activated, running the reply a second time.
    return true;
  });
  for (int i = 0; i < 3; ++i)
    new EventHook(lblStat[i], [i](QEvent* e) {
      if (e->type() == QEvent::MouseButtonRelease) StatusLabelClick(i);
      // The click is only observed; the label still gets the event.
      return false;
    });
}

// The typed flag is true for Enter in the box and false for a pick from its list. ReplyVia returns
// true when the box is to be emptied.
void frmViewer::RunReplyVia(bool typed) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool empty = ReplyVia(viewer, display, U(cboReply->currentText()), typed);
  QApplication::restoreOverrideCursor();
  // Must come before Sync, because SyncReplyList carries the current text over into a refilled
  // list.
  if (empty) cboReply->setEditText("");
  Sync();
}

void frmViewer::SyncReplyList() {
  QStringList names;
  for (const auto& n : viewer.cboReply) names << Q(n);
  QStringList shown;
  for (int i = 0; i < cboReply->count(); ++i) shown << cboReply->itemText(i);
  // Sync runs after nearly every action, so an unchanged list is left alone and typing is not
  // disturbed.
  if (names == shown) return;
  // Clearing the box empties its text, and adding names to an empty box selects the first one. The
  // saved text is put back afterwards, so a half-typed name stays.
  const QString text = cboReply->currentText();
  QSignalBlocker block(cboReply);
  cboReply->clear();
  cboReply->addItems(names);
  cboReply->setEditText(text);
}

}  // namespace zvl
