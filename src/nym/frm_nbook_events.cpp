// frmNBook: the controls' events forwarded to the model, the key preview, the Edit menu's
// clipboard commands, activation and closing, and the program's hooks for the window.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <array>

#include "core/language.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/util_text.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "nym/frm_cf_nym.h"
#include "nym/frm_nbook.h"
#include "pgp/key_choice.h"

namespace zvl {

namespace {

constexpr int kNymKind = 1;
// Slots 0 to 9. The entries do not own the windows; a QPointer turns null when its window is
// deleted, so a lookup cannot return a dangling pointer.
std::array<QPointer<frmNBook>, 10> gWindows;

// A text of the program (CR LF line ends) from a text box.
std::string Crlf(const QPlainTextEdit* box) {
  // The text box separates lines with a bare LF, so "a\nb" becomes "a\r\nb"; an empty text stays
  // empty.
  return ReplaceAll(U(box->toPlainText()), "\n", "\r\n");
}

}  // namespace

// A slot outside 0 to 9 gives nullptr, just like a slot whose window has closed.
frmNBook* frmNBook::InSlot(int slot) {
  return slot >= 0 && slot < 10 ? gWindows[static_cast<std::size_t>(slot)].data() : nullptr;
}

// A window with a slot outside the range is left out of the table, and then Show and Close cannot
// find it.
void frmNBook::RegisterSlot() {
  const int slot = model.tagSlot;
  if (slot >= 0 && slot < 10) gWindows[static_cast<std::size_t>(slot)] = this;
}

// If the window is closed while `work` waits, closeEvent finds nested_ above 0 and merely sets
// deletePending_; the outermost run then asks for the deletion. deleteLater is used because
// callers further up the stack are still inside the window's functions.
void frmNBook::RunNested(const std::function<void()>& work) {
  ++nested_;
  work();
  if (--nested_ == 0 && deletePending_) deleteLater();
}

// The way from a control to the model. While syncing_ is set, a change comes from code and not
// from the user, and is dropped; otherwise filling a control would count as an edit and start Sync
// again. Sync follows the step because one edit may alter other fields too.
void frmNBook::Edit(const std::function<void()>& step) {
  if (syncing_) return;
  RunNested([&] {
    step();
    Sync();
  });
}

// --- forwarding ---

void frmNBook::ConnectAccount() {
  NymEditor& e = model.editor;
  // Called inside the step, so the book is marked as changed just for edits that got past the
  // syncing_ test.
  auto changed = [&e] { e.book.BookChanged = true; };
  // editTextChanged reports typing and a choice from the list alike, and also text set by code,
  // which Edit's guard holds back. The line edits below use textEdited, which setText does not
  // raise.
  connect(cboNym, &QComboBox::editTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboNym = U(t);
      changed();
    });
  });
  connect(cboUserID, &QComboBox::editTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboUserID = U(t);
      changed();
    });
  });
  connect(cmdFindKey, &QPushButton::clicked, this, [this, &e] {
    Edit([&] {
      // Set before ChooseKey is called, in the program state that both share.
      St().pgp.ChooseKeyForSign = true;
      std::string key = ChooseKey(Lang(LangId::ChooseAccountKey), e.cboNym);
      // An empty answer keeps the present key. The box itself is not touched here; Sync shows the
      // new text.
      if (!key.empty()) e.cboUserID = key;
      BroadcastBookCommand("K");
    });
  });
  connect(txtName, &QLineEdit::textEdited, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.txtName = U(t);
      changed();
    });
  });
  connect(txtNymComm, &QLineEdit::textEdited, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.txtNymComm = U(t);
      changed();
    });
  });
  connect(cboMaxDate, &QComboBox::editTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboMaxDate = U(t);
      changed();
    });
  });
  // The model holds box states as 0 and 1, hence the conversion from bool here and in the handlers
  // further down.
  for (int i = 0; i < 3; ++i)
    connect(chkAccount[i], &QCheckBox::clicked, this, [this, &e, i](bool on) {
      Edit([&] {
        e.ChkAccountClick(i, on ? 1 : 0);
        e.book.BookChanged = true;
      });
    });
  for (int i = 0; i < 7; ++i)
    connect(chkNymComm[i], &QCheckBox::clicked, this, [this, &e, i, changed](bool on) {
      Edit([&] {
        ChkNymCommClick(model, i, on);
        changed();
      });
    });
  // textChanged is raised by code as well, so without the guard in Edit, showing a loaded book
  // would mark it as changed.
  connect(txtNotes, &QPlainTextEdit::textChanged, this, [this, &e, changed] {
    Edit([&] {
      e.book.notes = Crlf(txtNotes);
      changed();
    });
  });
  connect(txtLog, &QPlainTextEdit::textChanged, this, [this, &e, changed] {
    Edit([&] {
      e.book.log = Crlf(txtLog);
      changed();
    });
  });
  connect(tabNym, &QTabWidget::currentChanged, this, [this, &e](int tab) {
    Edit([&] {
      // shownTab_ still names the tab being left. Leaving Reply-Blocks first accepts the directive
      // editor and stores the block's controls; this must come before TabNymClick, while the model
      // is still on the old tab.
      if (shownTab_ == NymTab::ReplyBlocks) {
        e.EditorOK();
        e.SaveBlockControls();
      }
      shownTab_ = tab;
      e.TabNymClick(tab);
    });
    // Stands outside Edit, so the focus moves even when the step was skipped because of syncing_.
    if (tab == NymTab::Notes) txtNotes->setFocus();
    if (tab == NymTab::Log) txtLog->setFocus();
  });
}

void frmNBook::ConnectReplyBlocks() {
  NymEditor& e = model.editor;
  auto changed = [&e] { e.book.BookChanged = true; };
  connect(chkUpRB, &QCheckBox::clicked, this, [this, &e](bool on) {
    Edit([&] {
      // ChkUpRBClick takes no argument, so the new state has to be in the field before the call;
      // chkActive below works the same way.
      e.chkUpRB = on ? 1 : 0;
      e.book.BookChanged = true;
      e.ChkUpRBClick();
    });
  });
  connect(tabRB, &QTabBar::currentChanged, this, [this, &e](int index) {
    Edit([&] {
      // The bar has already moved, but the model has not been told yet, so the old block is dealt
      // with first. A change from block 1 to block 3 arrives as index 2 and ends in TabRBClick(3).
      e.TabRBBeforeClick();
      e.TabRBClick(index + 1);
    });
  });
  connect(chkActive, &QCheckBox::clicked, this, [this, &e](bool on) {
    Edit([&] {
      e.chkActive = on ? 1 : 0;
      e.book.BookChanged = true;
      e.ChkActiveClick();
    });
    lstRemailers->setFocus();  // away from the box, as the inert text box took it
  });
  // The row is -1 when no hop is current, for instance in an empty list, and is passed on as such.
  connect(lstRemailers, &QListWidget::currentRowChanged, this,
          [this, &e](int row) { Edit([&] { e.SelectHop(row); }); });
  connect(lstRemailers, &QListWidget::itemDoubleClicked, this,
          [this, &e] { Edit([&] { e.ToggleDirectiveEditor(); }); });
  connect(lstRemailers, &QListWidget::customContextMenuRequested, this,
          [this, &e](const QPoint& at) {
            mnuEditDirectives->setEnabled(e.AdvancedShown());
            mnuEditDirectives->setChecked(e.fraRemEditVisible);
            // The list reports the point relative to its viewport, so the viewport has to convert
            // it to screen coordinates.
            mnuChain->popup(lstRemailers->viewport()->mapToGlobal(at));
          });
  // activated comes from a choice by the user, even of the entry that was already shown, so the
  // same remailer can be picked twice in a row.
  connect(cboRemailer, &QComboBox::activated, this, [this, &e](int index) {
    Edit([&] { e.ChooseRemailer(U(cboRemailer->itemText(index))); });
  });
  connect(cboRemailer->lineEdit(), &QLineEdit::textEdited, this, [this, &e](const QString& t) {
    Edit([&] { e.RemailerTyped(U(t)); });
    cboRemailer->setFocus();
    // Sync has just run and may have rewritten the text; the cursor goes to the end without
    // selecting, so the next key adds to the text instead of replacing it.
    cboRemailer->lineEdit()->end(false);
  });
  connect(cmdRemailer[0], &QPushButton::clicked, this, [this, &e] { Edit([&] { e.AddAuto(); }); });
  connect(cmdRemailer[1], &QPushButton::clicked, this,
          [this, &e] { Edit([&] { e.RemoveHop(); }); });
  connect(cmdRemailer[2], &QPushButton::clicked, this,
          [this, &e] { Edit([&] { e.ClearChain(); }); });
  connect(cboLatent, &QComboBox::editTextChanged, this,
          [this, &e](const QString& t) { Edit([&] { e.CboLatentChange(U(t)); }); });
  connect(txtPass, &QLineEdit::textEdited, this,
          [this, &e](const QString& t) { Edit([&] { e.TxtPassChange(U(t)); }); });
  connect(cboInflate, &QComboBox::editTextChanged, this,
          [this, &e](const QString& t) { Edit([&] { e.CboInflateChange(U(t)); }); });
  connect(cboRandHop, &QComboBox::editTextChanged, this,
          [this, &e](const QString& t) { Edit([&] { e.CboRandHopChange(U(t)); }); });
  connect(cmdRandom, &QPushButton::clicked, this,
          [this, &e] { Edit([&] { e.CmdRandomClick(); }); });
  for (int i = 0; i < 3; ++i)
    connect(chkTo[i], &QCheckBox::clicked, this,
            [this, &e, i](bool on) { Edit([&] { e.ChkToClick(i, on ? 1 : 0); }); });
  connect(cboToHead, &QComboBox::currentTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboToHead = U(t);
      changed();
    });
  });
  connect(cboTo, &QComboBox::editTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboTo = U(t);
      changed();
    });
  });
  connect(cboFolder, &QComboBox::editTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboFolder = U(t);
      changed();
    });
  });
  connect(cboMaxSize, &QComboBox::editTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboMaxSize = U(t);
      changed();
    });
  });
  connect(cboMaxCount, &QComboBox::editTextChanged, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.cboMaxCount = U(t);
      changed();
    });
  });
  connect(txtProb, &QLineEdit::textEdited, this, [this, &e, changed](const QString& t) {
    Edit([&] {
      e.txtProb = U(t);
      changed();
    });
  });
  connect(txtXHeaders, &QPlainTextEdit::textChanged, this, [this, &e, changed] {
    Edit([&] {
      e.txtXHeaders = Crlf(txtXHeaders);
      changed();
    });
  });
  // Choosing Folder switches this button off, so the handler runs with `on` false and one
  // connection covers both choices.
  connect(optDecrypt[1], &QRadioButton::toggled, this, [this, &e, changed](bool on) {
    Edit([&] {
      e.optDecryptFile = on;
      changed();
    });
  });
}

void frmNBook::ConnectDirectiveEditor() {
  NymEditor& e = model.editor;
  // Typing here updates the editor's own text and leaves BookChanged as it is.
  connect(txtHeaders2, &QPlainTextEdit::textChanged, this,
          [this, &e] { Edit([&] { e.txtHeaders2 = Crlf(txtHeaders2); }); });
  connect(cboHeaders2, &QComboBox::editTextChanged, this,
          [this, &e](const QString& t) { Edit([&] { e.PickerChange(U(t)); }); });
  // Moving the focus away also empties the picker, through the FocusOut case in eventFilter.
  connect(cboHeaders2, &QComboBox::activated, this, [this](int) { txtHeaders2->setFocus(); });
  connect(cmdRemEdit[0], &QPushButton::clicked, this, [this, &e] { Edit([&] { e.EditorOK(); }); });
  connect(cmdRemEdit[1], &QPushButton::clicked, this,
          [this, &e] { Edit([&] { e.EditorCancel(); }); });
  connect(cmdRemEdit[2], &QPushButton::clicked, this, [this, &e] {
    txtHeaders2->setFocus();
    Edit([&] { e.EditorSetAsDefault(); });
  });
}

// --- keys, mouse and the Edit menu ---

bool frmNBook::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets an event go on to its receiver. The filter hears the whole application,
  // so objects that are no widgets and widgets of other windows are passed by.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      // A key consumed by the preview does not reach the second function, so window shortcuts win
      // over the keys of single controls.
      return PreviewKey(static_cast<QKeyEvent*>(event)) ||
             HandleControlKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::MouseMove: {
      // The event's own position is relative to the child under the mouse; going through screen
      // coordinates gives the model one common origin, the window's.
      const QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      // Read before GatherMouse, which can end the wait: with 1 before and 0 after, this saved
      // value still brings the Sync.
      const bool waiting = model.editor.PassphraseWait != 0;
      model.editor.GatherMouse(at.x(), at.y());
      // A wait that this move ended (R's passphrase drawn into its hop) shows at once, as does
      // the pool's end of collecting: the user sees where the passphrase went.
      if (waiting || model.editor.PassphraseWait != 0 || !model.editor.keyPreview) Sync();
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A label has no click signal, so its clicks are picked up here. Any button other than the
      // left one arrives as false.
      if (watched == lblEncryptKey)
        Edit([&] { model.editor.EncryptLabelClick(mouse->button() == Qt::LeftButton); });
      if (watched == lblStat) Edit([&] { model.editor.LblStatClick(); });
      return false;
    }
    case QEvent::FocusOut:
      if (watched == cboHeaders2->lineEdit() || watched == cboHeaders2) {
        // Keeps the emptied text from reaching PickerChange as if the user had typed it. As Edit
        // is blocked, the model's copy is cleared by hand.
        syncing_ = true;
        cboHeaders2->setEditText("");
        model.editor.cboHeaders2.clear();
        syncing_ = false;
      }
      return false;
    default: return false;
  }
}

// The window sees every key first: function keys, the Ctrl shortcuts, then the pool's sample.
bool frmNBook::PreviewKey(QKeyEvent* event) {
  const int key = event->key();
  if (HandleWindowFunctionKey(key, HeldShift(event))) return true;
  // Other flags, such as the one for the number pad, are masked out. The comparisons below want an
  // exact match, so Ctrl+Shift+S is not taken for Ctrl+S.
  const auto mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  NymEditor& e = model.editor;
  if (mods == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_D: CopyAppend(); return true;
      case Qt::Key_K: Edit([&] { e.PasteReplyBlock(); }); return true;
      case Qt::Key_R: Edit([&] { e.ClearReplyBlock(); }); return true;
      case Qt::Key_S: Edit([&] { model.FileSave(); }); return true;
      case Qt::Key_Y: Edit([&] { e.CopyReplyBlock(); }); return true;
      default: break;
    }
  }
  if (mods == Qt::NoModifier && key == Qt::Key_F1) {
    ShowHelp(0, model.HelpAnchor(), "");
    return true;
  }
  if (mods == Qt::NoModifier && key == Qt::Key_F7) {
    ShowConfigDialog(2, 0);
    return true;
  }
  const QString text = event->text();
  // Keys that produce no text, such as Shift or the arrows, are not used as samples.
  if (text.isEmpty()) return false;
  int code = text.at(0).unicode();
  const bool waiting = e.PassphraseWait != 0;
  e.GatherKey(code);
  if (waiting || e.PassphraseWait != 0) Sync();
  // The key counts as consumed if `code` is 0 after GatherKey; otherwise it goes on to the
  // control.
  return code == 0;
}

// Keys of single controls: the arrows of the remailer box, Enter there and in the picker.
bool frmNBook::HandleControlKey(QObject* watched, QKeyEvent* event) {
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // A key may be seen on the box or on the line edit inside it, so both are compared, here and
  // below.
  if (watched == cboRemailer || watched == cboRemailer->lineEdit()) {
    // Swallowed, because the box would step through its list and change the text with each press.
    if (key == Qt::Key_Up || key == Qt::Key_Down) return true;
    if (enter) {
      Edit([&] { model.editor.ToggleDirectiveEditor(); });
      return true;
    }
  }
  if (watched == cboUserID || watched == cboUserID->lineEdit()) {
    if (!event->text().isEmpty()) model.editor.book.BookChanged = true;
    return FilterKeyBoxKey(cboUserID, event);
  }
  if ((watched == cboHeaders2 || watched == cboHeaders2->lineEdit()) && enter) {
    // A picker text with a colon, such as "Subject: x", is emptied, which also sends an empty text
    // to PickerChange; "Subject" alone stays. Enter is consumed in both cases.
    if (cboHeaders2->currentText().contains(':')) cboHeaders2->setEditText("");
    return true;
  }
  return false;
}

void frmNBook::EditCommand(int which) {
  // This is the window's own record of its focused child, which stays valid while a menu is open.
  QWidget* focused = focusWidget();
  // An editable box stands for its line edit. A box without one gives null, and then neither
  // branch below applies.
  if (auto* combo = qobject_cast<QComboBox*>(focused)) focused = combo->lineEdit();
  if (auto* line = qobject_cast<QLineEdit*>(focused)) {
    if (which == 0) line->undo();
    if (which == 1) line->copy();
    // A read-only text can still be copied; cut and paste leave it alone.
    if (which == 2 && !line->isReadOnly()) line->cut();
    if (which == 3 && !line->isReadOnly()) line->paste();
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
    if (which == 0) text->undo();
    if (which == 1) text->copy();
    if (which == 2 && !text->isReadOnly()) text->cut();
    if (which == 3 && !text->isReadOnly()) text->paste();
  }
}

void frmNBook::CopyAppend() {
  Clipboard* clipboard = St().clipboard;
  if (!clipboard) return;
  const std::string kept = clipboard->Text();
  // Emptied first so that a copy without a selection can be told from a real one. With "ab" on the
  // clipboard and "cd" selected the result is "abcd"; with nothing selected it is "ab" again,
  // where otherwise the old text would be doubled.
  clipboard->SetText("");
  EditCommand(1);
  const std::string copied = clipboard->Text();
  clipboard->SetText(kept + copied);
}

// --- activation and closing ---

void frmNBook::showEvent(QShowEvent* event) {
  // Being shown and being activated both lead to FirstActivation, in either order; activated_ lets
  // the first one through. The timer is tied to the window and lapses if the window is deleted
  // before it fires.
  QMainWindow::showEvent(event);
  // The book loads once the window is up, as on its first activation.
  if (!activated_) QTimer::singleShot(0, this, [this] { FirstActivation(); });
}

void frmNBook::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_)
    FirstActivation();
}

void frmNBook::FirstActivation() {
  // deletePending_ covers a window that was closed before the timer fired.
  if (activated_ || deletePending_) return;
  // Set before the model runs, because a nested event loop in there could deliver another
  // activation and load the book twice.
  activated_ = true;
  RunNested([this] {
    if (!model.FirstActivate()) {
      // The window stays alive until RunNested has unwound, so closing it from inside the run is
      // possible.
      close();
      return;
    }
    Sync();
  });
}

void frmNBook::closeEvent(QCloseEvent* event) {
  // The book was already unloaded by the first close, so a second one is accepted without asking
  // or storing again.
  if (deletePending_) {
    event->accept();
    return;
  }
  bool keep = false;
  // The question may wait for an answer in a nested loop, so it runs under the same protection as
  // the other steps.
  RunNested([&] { keep = !model.QueryClose(); });
  if (keep) {
    event->ignore();
    return;
  }
  NymPlacement p;
  const Qt::WindowStates state = windowState();
  // Minimized is tested first, since a window can carry both flags at once; such a window is
  // stored as 1.
  p.state = (state & Qt::WindowMinimized) ? 1 : (state & Qt::WindowMaximized) ? 2 : 0;
  // Stored in twips, the reverse of PlaceFromCells: 600 pixels at 96 dots per inch become 9000.
  p.left = PxToTwips(this, x());
  p.top = PxToTwips(this, y());
  p.width = PxToTwips(this, width());
  p.height = PxToTwips(this, height());
  // Kept aside before Unload, so that the entry can be found whatever Unload does to the model.
  const int slot = model.tagSlot;
  model.Unload(p);
  // The slot is cleared just if it still holds this window, so another one registered there in the
  // meantime keeps its place. It cannot wait for the deletion, which may come much later.
  if (InSlot(slot) == this) gWindows[static_cast<std::size_t>(slot)] = nullptr;
  event->accept();
  deletePending_ = true;
  // A run still on the stack (a build or a wait in its nested loop) finishes first.
  if (nested_ == 0) deleteLater();
}

void frmNBook::CloseWindow() {
  // Put off to the event loop, so the model function that asked for it returns before the window
  // closes.
  QTimer::singleShot(0, this, [this] { close(); });
}

// Override cursors form a stack, so each call with true needs its own call with false.
void frmNBook::SetBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void frmNBook::RefreshExplorer() { St().mainLog->Refresh(); }

// A refresh asked for while the controls are being filled is dropped, which prevents Sync from
// running inside itself.
void frmNBook::Refresh() {
  if (!syncing_) Sync();
}

// --- the program's hooks ---

void QtNymBookWindows::Create(int kind, int slot) {
  if (kind != kNymKind) return;
  // Made without a parent and not kept here: the constructor enters it in the slot table, and
  // closing the window deletes it.
  auto* w = new frmNBook(slot);
  w->show();
  w->raise();
  w->activateWindow();
}

void QtNymBookWindows::Show(int kind, int slot) {
  if (kind != kNymKind) return;
  if (frmNBook* w = frmNBook::InSlot(slot)) {
    w->show();
    // Clears the minimized flag alone, so a window that was maximized before comes back maximized.
    if (w->windowState() & Qt::WindowMinimized)
      w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->raise();
    w->activateWindow();
  }
}

void QtNymBookWindows::Close(int kind, int slot) {
  if (kind != kNymKind) return;
  // Goes through closeEvent, so QueryClose can still keep the window open.
  if (frmNBook* w = frmNBook::InSlot(slot)) w->close();
}

}  // namespace zvl
