// frmBook's events: the widgets' edits and clicks go to the document, the chain editor and the
// queueing commands; keys of the window and of the remailer box.
#include "bookwin/frm_book.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <utility>

#include "book/book_commands.h"
#include "book/queue_book.h"
#include "bookwin/chain_editor.h"
#include "bookwin/queue_button_runner.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

// A widget's text with the document's CR LF line ends.
std::string Stored(const QString& text) {
  std::string in = U(text), out;
  out.reserve(in.size() + in.size() / 40);
  for (char c : in) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

int Modifiers(const QKeyEvent* e) {
  int m = 0;
  if (e->modifiers() & Qt::ShiftModifier) m |= keymod::Shift;
  if (e->modifiers() & Qt::ControlModifier) m |= keymod::Ctrl;
  if (e->modifiers() & Qt::AltModifier) m |= keymod::Alt;
  return m;
}

}  // namespace

void frmBook::Connect() {
  auto edited = [this](auto apply) {
    return [this, apply](auto&&...) {
      if (filling_ || !doc_ || closed_) return;
      apply(*doc_);
      doc_->dirty = true;
    };
  };
  for (int i = 0; i < 3; ++i)
    connect(cboTo[i], &QComboBox::editTextChanged, this, edited([this, i](BookDocument& d) {
              d.cboTo[static_cast<std::size_t>(i)] = U(cboTo[i]->currentText());
            }));
  connect(cboNC, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboNC = U(cboNC->currentText()); }));
  connect(cboNym, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboNym = U(cboNym->currentText()); }));
  connect(txtSubject, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtSubject = U(txtSubject->text()); }));
  for (int i = 0; i < 2; ++i) {
    connect(txtHeaders[i], &QPlainTextEdit::textChanged, this, edited([this, i](BookDocument& d) {
              d.txtHeaders[static_cast<std::size_t>(i)] = Stored(txtHeaders[i]->toPlainText());
            }));
    connect(cboEncrypt[i], &QComboBox::editTextChanged, this, edited([this, i](BookDocument& d) {
              d.cboEncrypt[static_cast<std::size_t>(i)] = U(cboEncrypt[i]->currentText());
            }));
    connect(chkEncrypt[i], &QPushButton::toggled, this, edited([this, i](BookDocument& d) {
              d.chkEncrypt[static_cast<std::size_t>(i)] = chkEncrypt[i]->isChecked() ? 1 : 0;
              d.RefreshBookState();
              ShowModel();
            }));
  }
  connect(txtHeaders[2], &QPlainTextEdit::textChanged, this, edited([this](BookDocument& d) {
            d.txtHeaders2 = Stored(txtHeaders[2]->toPlainText());
          }));
  connect(cboGarbage, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboGarbage = U(cboGarbage->currentText()); }));
  connect(rtbMessage, &QTextEdit::textChanged, this,
          edited([this](BookDocument& d) { d.rtbMessage = Stored(rtbMessage->toPlainText()); }));
  connect(txtMessage, &QPlainTextEdit::textChanged, this, edited([this](BookDocument& d) {
            d.txtMessage = PlainBoxCut(Stored(txtMessage->toPlainText()));
          }));
  connect(txtWork, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtWork = U(txtWork->text()); }));
  connect(txtAttach, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtAttach = U(txtAttach->text()); }));
  connect(txtArchive, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtArchive = U(txtArchive->text()); }));
  connect(txtSplit, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtSplit = U(txtSplit->text()); }));
  connect(cboArchive, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboArchive = U(cboArchive->currentText()); }));
  connect(cboEncode, &QComboBox::currentIndexChanged, this,
          edited([this](BookDocument& d) { d.cboEncode = cboEncode->currentIndex(); }));
  connect(cboArcType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_ || !doc_ || closed_) return;
    doc_->cboArcType = index;
    doc_->CboArcTypeChange();
    ShowModel();
  });
  connect(chkSplit, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_ || !doc_ || closed_) return;
    doc_->chkSplit = on ? 1 : 0;
    doc_->ChkSplitClick();
    ShowModel();
  });

  // The chain editor.
  auto chain = [this](auto run) {
    return [this, run](auto&&...) {
      if (filling_ || !doc_ || closed_) return;
      run();
      ShowModel();
    };
  };
  connect(lstRemailers, &QListWidget::currentRowChanged, this, chain([this] {
            doc_->lstRemailersIndex = lstRemailers->currentRow();
            ChainListClick(*model_);
          }));
  connect(lstRemailers, &QListWidget::itemDoubleClicked, this,
          chain([this] { ChainListDblClick(*model_); }));
  connect(lstRemailers, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!doc_ || closed_) return;
    mnuEditDirectives->setEnabled(EditDirectivesEnabled(*model_));
    mnuEditDirectives->setChecked(EditDirectivesChecked(*model_));
    mnuChain->exec(lstRemailers->viewport()->mapToGlobal(at));
  });
  connect(cboRemailer, &QComboBox::activated, this,
          chain([this] { RemailerChosen(*model_, U(cboRemailer->currentText())); }));
  connect(cboLatent, &QComboBox::editTextChanged, this,
          chain([this] { SetLatency(*model_, U(cboLatent->currentText())); }));
  for (int i = 0; i < 3; ++i) {
    connect(cmdRemailer[i], &QPushButton::clicked, this,
            chain([this, i] { CmdRemailerClick(*model_, i); }));
    connect(cmdRemEdit[i], &QPushButton::clicked, this,
            chain([this, i] { CmdRemEditClick(*model_, i); }));
  }
  for (int i = 0; i < 2; ++i)
    connect(chkQue[i], &QPushButton::clicked, this, [this, i] { Queue(i, -1, false); });
  connect(chkQue[2], &QPushButton::toggled, this, [this](bool on) {
    if (filling_ || !doc_ || closed_) return;
    doc_->chkQue[2] = on ? 1 : 0;
    ChkQueClick(doc_, 2);
    ShowModel();
  });
  ConnectFields();
}

void frmBook::Queue(int index, int via, bool menu) {
  if (!doc_ || closed_) return;
  std::shared_ptr<BookDocument> doc = doc_;  // the run and this frame keep it
  ++running_;
  if (menu && via < 0) {
    index == 0 ? MnuQueDefClick(doc) : MnuReplayDefClick(doc);
  } else if (menu) {
    index == 0 ? MnuQueClick(doc, via) : MnuReplayClick(doc, via);
  } else {
    doc->chkQue[static_cast<std::size_t>(index)] = chkQue[index]->isChecked() ? 1 : 0;
    if (auto* buttons = St().bookwin.queueButtons)
      buttons->Run(doc, index);
    else
      ChkQueClick(doc, index);
  }
  --running_;
  if (closed_) {
    // Closed while the run pumped events: the window goes now that the run has returned.
    if (running_ == 0) deleteLater();
    return;
  }
  ShowModel();
}

// Ctrl+A in a text box other than the message text selects that box's text, as the box's own
// edit keys act on it alone; false for the message text, whose Select All Text is the window's.
bool frmBook::SelectAllIn(QWidget* box) {
  if (box == rtbMessage || box == txtMessage) return false;
  if (auto* combo = qobject_cast<QComboBox*>(box)) box = combo->lineEdit();
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    line->selectAll();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
    plain->selectAll();
  } else if (auto* rich = qobject_cast<QTextEdit*>(box)) {
    rich->selectAll();
  } else {
    return false;
  }
  return true;
}

// The remailer box's keys: the combo holds the focus and hands each key to its line edit by a
// direct call that no event filter sees, so the window's application-wide filter meets them on
// the combo; a key sent to the line edit itself is met there. The line edit gets no filter of its
// own, which would see such a key a second time.
bool frmBook::InRemailerBox(const QObject* watched) const {
  return watched == cboRemailer || watched == cboRemailer->lineEdit();
}

bool frmBook::eventFilter(QObject* watched, QEvent* event) {
  if (closed_ || !doc_) return QMainWindow::eventFilter(watched, event);
  if (FieldsEvent(watched, event)) return true;
  if (watched == lblStat && event->type() == QEvent::MouseButtonPress) {
    model_->LblStatClick();
    ShowModel();
    return true;
  }
  // The second press of a double click comes as a double-click event: it counts once more.
  if (watched == lblChains &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    LblChainsClick(*model_);
    ShowModel();
    return true;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (event->type() == QEvent::KeyPress && widget && widget->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_A && Modifiers(key) == keymod::Ctrl && SelectAllIn(widget)) {
      selectAllHeld_ = true;  // its release is no typing either, whenever Ctrl goes up
      return true;
    }
    if (InRemailerBox(watched)) {
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return true;
      if (!RemailerKeyAllowed(*model_) && !key->text().isEmpty()) return true;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ChainListDblClick(*model_);
        ShowModel();
        return true;
      }
    }
    if (BookKeyDown(*model_, key->key(), Modifiers(key), tabBook->currentIndex())) {
      ShowModel();
      return true;
    }
  }
  const bool selectAll = event->type() == QEvent::KeyRelease &&
                         static_cast<QKeyEvent*>(event)->key() == Qt::Key_A &&
                         std::exchange(selectAllHeld_, false);
  if (event->type() == QEvent::KeyRelease && InRemailerBox(watched)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A key held with Ctrl or Alt is a command, not typing.
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down && !key->text().isEmpty() &&
        (Modifiers(key) & (keymod::Ctrl | keymod::Alt)) == 0 && !selectAll &&
        RemailerKeyAllowed(*model_)) {
      const QString typed = cboRemailer->currentText();
      RemailerKeyUp(*model_, U(typed));
      ShowModel();
      cboRemailer->setEditText(typed);
      cboRemailer->lineEdit()->setCursorPosition(static_cast<int>(typed.size()));
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace zvl
