/*
 * Drives the two message boxes of the book window, rich and plain, and the text commands on them.
 * The document holds the text with CR LF line ends and the selection as positions in it:
 * ReadSelection carries the active box's selection there, and ShowText with ApplySelection brings
 * text and selection back. Run wraps a command with the check for an open document before it and a
 * refresh of the window after it. While showing_ is set, the boxes' own signals are ignored, so a
 * refresh can't write back into the document. An event filter adds the edge keys and the
 * double-click that switches pages.
 */
#include "bookwin/frm_book_text.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "book/book_commands.h"
#include "bookwin/attachments.h"
#include "bookwin/frm_book.h"
#include "bookwin/reply_quote.h"
#include "bookwin/text_positions.h"
#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/util_text.h"
#include "pgp/key_choice.h"

namespace zvl {

namespace {

// The widget's LF text as the book stores it: CR LF line ends.
std::string StoredText(const QString& text) { return WithCrLf(U(text)); }
// The way back from StoredText. A box's text must be compared with this form, since Qt reports LF
// line ends.
std::string ShownText(const std::string& text) { return ReplaceAll(text, "\r\n", "\n"); }

// The box must be one of the two edit widgets: whatever is not a QTextEdit is cast to
// QPlainTextEdit unchecked. The cursor returned is a copy, so a change to it shows only after
// SetCursor.
QTextCursor CursorOf(QWidget* box) {
  if (auto* rich = qobject_cast<QTextEdit*>(box)) return rich->textCursor();
  return static_cast<QPlainTextEdit*>(box)->textCursor();
}
QString TextOf(QWidget* box) {
  if (auto* rich = qobject_cast<QTextEdit*>(box)) return rich->toPlainText();
  return static_cast<QPlainTextEdit*>(box)->toPlainText();
}
void SetCursor(QWidget* box, const QTextCursor& c) {
  if (auto* rich = qobject_cast<QTextEdit*>(box)) return rich->setTextCursor(c);
  static_cast<QPlainTextEdit*>(box)->setTextCursor(c);
}

// How many UTF-16 units at the end of `text` hold at least `chars` characters as the plain box
// counts them (a line break is two); all of it when it holds fewer.
int UnitsHolding(const QString& text, std::size_t chars) {
  // Walks back from the end until enough is counted. For "ab" and a line break, 2 characters need
  // one unit, the break; 3 need two units. Asking for 1 still takes the whole break, so the result
  // may hold one character more than asked.
  int at = static_cast<int>(text.size());
  std::size_t counted = 0;
  while (at > 0 && counted < chars) {
    --at;
    // A surrogate pair is taken whole and counted once, so a cut never leaves half a character.
    if (text[at].isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate()) --at;
    counted += text[at] == QLatin1Char('\n') ? 2 : 1;
  }
  return static_cast<int>(text.size()) - at;
}

}  // namespace

// Needs both message boxes to exist already. The window is the parent and deletes this object.
BookTextTools::BookTextTools(frmBook* window) : QObject(window), w_(window) {
  for (QWidget* box :
       {static_cast<QWidget*>(w_->rtbMessage), static_cast<QWidget*>(w_->txtMessage)}) {
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& at) {
      if (w_->model().doc) mnuText_->exec(box->mapToGlobal(at));
    });
    // Mouse events of a scroll area arrive at its viewport, while keys arrive at the box itself.
    // That is why the rich box gets a second filter below for its keys.
    static_cast<QAbstractScrollArea*>(box)->viewport()->installEventFilter(this);
  }
  w_->rtbMessage->installEventFilter(this);
  // Both signals are needed, because a selection can be dropped while the caret stays where it is.
  connect(w_->rtbMessage, &QTextEdit::cursorPositionChanged, this, [this] { ReadSelection(); });
  connect(w_->rtbMessage, &QTextEdit::selectionChanged, this, [this] { ReadSelection(); });
  connect(w_->txtMessage, &QPlainTextEdit::cursorPositionChanged, this,
          [this] { ReadSelection(); });
  connect(w_->txtMessage, &QPlainTextEdit::selectionChanged, this, [this] { ReadSelection(); });
  // Made before the window's own handlers: the document only ever gets what the box keeps.
  connect(w_->txtMessage->document(), &QTextDocument::contentsChange, this,
          [this](int at, int, int added) {
            // Qt sends contentsChange before textChanged, so KeepWithinLimit finds here where the
            // latest change began and how much it added.
            changedAt_ = at;
            changedAdded_ = added;
          });
  connect(w_->txtMessage, &QPlainTextEdit::textChanged, this, [this] { KeepWithinLimit(); });
  BuildPopup();
}

// The plain box holds at most kPlainBoxLimit characters: what goes past it is taken back from
// the end of the change that brought it (the typing, the paste or the drop), and the status line
// says what is kept.
void BookTextTools::KeepWithinLimit() {
  const auto& doc = w_->model().doc;
  // Text coming from the document is not cut, only what the user brings in. cutting_ stops the
  // removal below, which fires textChanged itself, from starting another round.
  if (showing_ || cutting_ || !doc || !doc->plainActive) return;
  QPlainTextEdit* box = w_->txtMessage;
  const QString text = box->toPlainText();
  // Measured on the CR LF form, where a line break counts as two.
  const std::size_t length = PlainBoxLength(StoredText(text));
  if (length <= kPlainBoxLimit) return;
  const std::size_t over = length - kPlainBoxLimit;
  const int size = static_cast<int>(text.size());
  // The counts Qt reports can reach past the visible text, so both ends are held inside it.
  int from = std::clamp(changedAt_, 0, size);
  int to = std::clamp(changedAt_ + changedAdded_, from, size);
  // With 10 characters too many, a paste of 50 loses its last 10. If the change added only 4,
  // those can't cover the excess, and the last 10 of the whole text go.
  if (PlainBoxLength(StoredText(text.mid(from, to - from))) < over) {
    from = 0;  // the change brought less than the excess: the end of the whole text goes
    to = size;
  }
  cutting_ = true;
  QTextCursor c = box->textCursor();
  // Joins the cut to the edit that caused it, so a single undo takes back both.
  c.joinPreviousEditBlock();
  // The anchor goes to the start of the excess and the caret to its end. UnitsHolding turns the
  // excess, counted in characters, into the UTF-16 units a cursor uses.
  c.setPosition(to - UnitsHolding(text.mid(from, to - from), over));
  c.setPosition(to, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  c.endEditBlock();
  box->setTextCursor(c);
  cutting_ = false;
  QApplication::beep();
  // Kept in the document as well as put on the label, so that the next ShowModel shows the same
  // message.
  doc->lblStat = Lang(LangId::AlternateTextCut);
  w_->lblStat->setText(Q(doc->lblStat));
}

// Gives the rich box when there is no document, so callers always get a widget.
QWidget* BookTextTools::ActiveBox() const {
  const auto& doc = w_->model().doc;
  if (doc && doc->plainActive) return w_->txtMessage;
  return w_->rtbMessage;
}

// The box's caret and selection into the document, counted in its CR LF text.
void BookTextTools::ReadSelection() {
  auto& doc = w_->model().doc;
  // sender() lets through only signals of the box in use; the hidden one must not overwrite the
  // selection. A direct call has no sender and so does nothing.
  if (showing_ || !doc || sender() != ActiveBox()) return;
  const QTextCursor c = CursorOf(ActiveBox());
  const std::string text = StoredText(TextOf(ActiveBox()));
  // With "ab", a line break and "cd", the caret before "c" is at 3 in the box but at 4 in the
  // document, because the break takes two places there.
  const std::size_t start = DocumentPosition(text, static_cast<std::size_t>(c.selectionStart()));
  const std::size_t end = DocumentPosition(text, static_cast<std::size_t>(c.selectionEnd()));
  doc->selStart = start;
  doc->selLength = end - start;
}

// The stored selection may be older than the text, so it is cut to the text's length: start 8 and
// length 5 in a text of 10 select 8 to 10. The caret ends up at the selection's end.
void BookTextTools::ApplySelection() {
  const auto& doc = w_->model().doc;
  if (!doc) return;
  const std::string& text = doc->ActiveText();
  const std::size_t start = std::min(doc->selStart, text.size());
  const std::size_t end = std::min(start + doc->selLength, text.size());
  QTextCursor c = CursorOf(ActiveBox());
  c.setPosition(static_cast<int>(WidgetPosition(text, start)));
  c.setPosition(static_cast<int>(WidgetPosition(text, end)), QTextCursor::KeepAnchor);
  SetCursor(ActiveBox(), c);
}

void BookTextTools::ShowText() {
  const auto& doc = w_->model().doc;
  if (!doc) return;
  // setPlainText resets the caret and fires the selection signals. Without this flag ReadSelection
  // would store that reset position before ApplySelection could use the old one.
  showing_ = true;
  const QString shown = Q(ShownText(doc->ActiveText()));
  if (doc->plainActive) {
    // Written only when different, because setPlainText also discards the undo history.
    if (w_->txtMessage->toPlainText() != shown) w_->txtMessage->setPlainText(shown);
  } else if (w_->rtbMessage->toPlainText() != shown) {
    w_->rtbMessage->setPlainText(shown);
  }
  ApplySelection();
  showing_ = false;
}

// The common frame for commands that need an open document: without one, or with a closed one,
// nothing happens. Afterwards the window shows the model and the active box gets the focus, so the
// user can go on typing.
template <typename F>
void BookTextTools::Run(F command) {
  auto doc = w_->model().doc;  // the command keeps the document while it runs
  if (!doc || doc->closed) return;
  // Set before the command so that it can tell which page is in front; tab 1 is the second frame.
  doc->extraTabInFront = w_->tabBook->currentIndex() == 1;
  command(*doc);
  w_->ShowModel();
  ActiveBox()->setFocus();
}

void BookTextTools::SendEditKey(char key) {
  QWidget* focus = QApplication::focusWidget();
  // A combo box has its text in an inner line edit. A box that can't be edited has none, and the
  // null pointer ends the call on the next line.
  if (auto* combo = qobject_cast<QComboBox*>(focus)) focus = combo->lineEdit();
  // Ignores a focus that lies in another window.
  if (!focus || focus->window() != w_) return;
  // Every key other than z, c and x means paste. The slots are called by name because the edit
  // widgets share them without a common base class that declares them; a control lacking the slot
  // is left unchanged.
  const char* slot = key == 'z' ? "undo" : key == 'c' ? "copy" : key == 'x' ? "cut" : "paste";
  QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
}

void BookTextTools::Beep() { QApplication::beep(); }

// R goes to MnuClearClick, which takes the model; the other letters go to TextKeyCommand with
// state_, which carries over from one call to the next.
void BookTextTools::TextKey(char letter) {
  if (letter == 'R') return Run([this](BookDocument&) { MnuClearClick(w_->model(), 0); });
  const bool busy = letter == 'Y' || letter == 'U';
  // Qt stacks override cursors, so each one set must be restored once. The same flag guards both
  // calls, and the restore happens even when Run finds no document.
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  Run([this, letter](BookDocument& d) { TextKeyCommand(d, state_, letter, this); });
  if (busy) QApplication::restoreOverrideCursor();
}

void BookTextTools::AddEditMenu(QMenu* edit) {
  const char* captions[] = {"Und&o     [Ctrl+Z]", "&Copy     [Ctrl+C]", "Copy Appen&d\tCtrl+D",
                            "Cu&t     [Ctrl+X]", "&Paste     [Ctrl+V]"};
  // The position in this list is the command number for MnuEditArrayClick, and BuildPopup uses the
  // same order. Reordering the captions would change what the items do.
  for (int i = 0; i < 5; ++i) {
    // Undo, Copy, Cut and Paste act on the focused control: they must not take its focus away.
    edit->addAction(tr(captions[i]), this, [this, i] {
      if (auto doc = w_->model().doc) MnuEditArrayClick(*doc, i, this);
    });
  }
  // For the items below, the letter passed to TextKey is the Ctrl key named in the caption.
  edit->addAction(tr("Paste As &Quote\tCtrl+Q"), this, [this] { TextKey('Q'); });
  edit->addAction(tr("Paste Signat&ure\tCtrl+H"), this, [this] { TextKey('H'); });
  edit->addAction(tr("Select &All Text\tCtrl+A"), this, [this] { TextKey('A'); });
  edit->addSeparator();
  edit->addAction(tr("&Hard Wrap\tCtrl+W"), this, [this] { TextKey('W'); });
  edit->addAction(tr("&Join Lines\tCtrl+J"), this, [this] { TextKey('J'); });
  edit->addAction(tr("&Reformat Quote\tCtrl+T"), this, [this] { TextKey('T'); });
  edit->addSeparator();
  edit->addAction(tr("&Find\tCtrl+F"), this, [this] { TextKey('F'); });
  edit->addAction(tr("Find A&gain\tCtrl+G"), this, [this] { TextKey('G'); });
  edit->addSeparator();
  edit->addAction(tr("Clea&r All Text\tCtrl+R"), this, [this] { TextKey('R'); });
  // Passes 1 to MnuClearClick, where the item above reaches it with 0 through TextKey.
  edit->addAction(tr("Clear Boo&k"), this,
                  [this] { Run([this](BookDocument&) { MnuClearClick(w_->model(), 1); }); });
}

void BookTextTools::AddMessageItems(QMenu* message) {
  message->addSeparator();
  message->addAction(tr("Repl&y To Clipboard   [Ctrl-Y]"), this, [this] { TextKey('Y'); });
  message->addAction(tr("&Follow-Up Clipboard   [Ctrl-U]"), this, [this] { TextKey('U'); });
}

void BookTextTools::AddToolsItems(QMenu* tools) {
  // Doesn't go through Run, so the keyring opens without a document too.
  tools->addAction(tr("&View PGP Keyring..."), this,
                   [] { ChooseKey(Lang(LangId::PgpKeyRing), ""); });
  tools->addSeparator();
  tools->addAction(tr("Paste PGP &Key..."), this,
                   [this] { Run([](BookDocument& d) { PasteKey(d); }); });
  const char* clip[] = {"Load Clip&board...", "Save Cl&ipboard As...", "App&end Clipboard As..."};
  for (int i = 0; i < 3; ++i)
    tools->addAction(tr(clip[i]), this,
                     [this, i] { Run([i](BookDocument& d) { MnuWriteClipClick(d, i); }); });
}

void BookTextTools::AddOptionsItems(QMenu* options) {
  QAction* wrap = options->addAction(tr("&Auto Wrap Long Lines..."));
  QAction* sig = options->addAction(tr("&Set Signature..."));
  const char* files[] = {"Auto-Sa&ve Book On Queue", "Save &Replay", "Auto-Name On Loa&d",
                         "C&lose Window On Queue"};
  // The menu owns the actions. The lambda below copies the array with its pointers, so it may be
  // used after this function has returned.
  QAction* file[4];
  for (int i = 0; i < 4; ++i) {
    file[i] = options->addAction(
        tr(files[i]), this, [this, i] { Run([i](BookDocument& d) { MnuFileOptClick(d, i); }); });
    file[i]->setCheckable(true);
  }
  wrap->setCheckable(true);
  sig->setCheckable(true);
  connect(wrap, &QAction::triggered, this,
          [this] { Run([](BookDocument& d) { MnuWrapOptClick(d); }); });
  connect(sig, &QAction::triggered, this,
          [this] { Run([](BookDocument& d) { MnuSetSigClick(d); }); });
  // The check marks follow the book whenever the menu opens.
  connect(options, &QMenu::aboutToShow, this, [this, wrap, sig, file] {
    const auto& doc = w_->model().doc;
    if (!doc) return;
    // setChecked emits toggled but not triggered, and the commands hang on triggered. Setting the
    // marks here therefore runs no command.
    wrap->setChecked(doc->mnuWrapOpt);
    sig->setChecked(doc->mnuSetSig);
    for (int i = 0; i < 4; ++i) file[i]->setChecked(doc->mnuFileOpt[static_cast<std::size_t>(i)]);
  });
}

void BookTextTools::BuildPopup() {
  mnuText_ = new QMenu(w_);
  const char* edits[] = {"Und&o", "&Copy", "Copy App&end", "Cu&t", "&Paste"};
  for (int i = 0; i < 5; ++i)
    mnuText_->addAction(tr(edits[i]), this, [this, i] {
      // The edit commands act on the focused control. From this menu that should be the message
      // box, so it gets the focus first, unlike in the Edit menu.
      ActiveBox()->setFocus();
      if (auto doc = w_->model().doc) MnuEditArrayClick(*doc, i, this);
    });
  mnuText_->addAction(tr("Paste As &Quote"), this, [this] { TextKey('Q'); });
  mnuText_->addAction(tr("Paste Signat&ure"), this, [this] { TextKey('H'); });
  mnuText_->addSeparator();
  mnuText_->addAction(tr("&Find"), this, [this] { TextKey('F'); });
  mnuText_->addAction(tr("Find &Next"), this, [this] { TextKey('G'); });
  mnuText_->addSeparator();
  mnuText_->addAction(tr("&Hard Wrap"), this, [this] { TextKey('W'); });
  mnuText_->addAction(tr("&Join Lines"), this, [this] { TextKey('J'); });
  mnuText_->addAction(tr("Select &All Text"), this, [this] { TextKey('A'); });
  mnuText_->addAction(tr("Clea&r All Text"), this, [this] { TextKey('R'); });
  mnuText_->addSeparator();
  const std::pair<int, const char*> disk[] = {{disk::LoadText, "&Load Text File"},
                                              {disk::InsertText, "&Insert Text File"},
                                              {disk::SaveTextAs, "Save Te&xt As..."},
                                              {disk::PrintText, "&Print Text"}};
  for (const auto& [index, caption] : disk)
    mnuText_->addAction(tr(caption), this, [this, index = index] {
      // Uses the same disk commands as the File menu, but through Run, so the focus returns to the
      // box afterwards.
      Run([index](BookDocument& d) { MnuDiskClick(d, index); });
    });
  // The Text Encoding menu's two items, with its check marks.
  mnuText_->addSeparator();
  const char* encodings[2] = {"MIME Quoted Printable", "MIME 8-bit"};
  QAction* encoding[2];
  for (int i = 0; i < 2; ++i) {
    encoding[i] = mnuText_->addAction(tr(encodings[i]), this, [this, i] {
      if (!w_->model().doc) return;
      // The command takes the whole model, so it is called directly and only the refresh follows;
      // the focus is not moved.
      MnuTextEncClick(w_->model(), i);
      w_->ShowModel();
    });
    encoding[i]->setCheckable(true);
  }
  connect(mnuText_, &QMenu::aboutToShow, this, [this, encoding] {
    const auto& doc = w_->model().doc;
    for (int i = 0; i < 2; ++i)
      encoding[i]->setChecked(doc && doc->mnuTextEnc[static_cast<std::size_t>(i)]);
  });
}

// Left at the start, Right at the end, Up on the first line and Down on the last line go
// nowhere: the box takes them without moving.
bool BookTextTools::EdgeKey(int key) const {
  const QTextCursor c = w_->rtbMessage->textCursor();
  // Qt counts the final paragraph mark too, so one less is the last place the caret can stand. An
  // empty text has a count of 1 and gives 0.
  const int length = w_->rtbMessage->document()->characterCount() - 1;
  switch (key) {
    // With a selection, Left still has work to do, namely to drop it, so the box must receive the
    // key.
    case Qt::Key_Left: return c.position() == 0 && !c.hasSelection();
    case Qt::Key_Right: return c.position() >= length;
    case Qt::Key_Up:
      return c.block() == w_->rtbMessage->document()->firstBlock() && !c.hasSelection();
    case Qt::Key_Down: return c.block() == w_->rtbMessage->document()->lastBlock();
    default: return false;
  }
}

// Returning true swallows the event, false lets the box handle it. Only the rich box's keys and
// the active box's mouse events are looked at, and nothing is held back without a document.
bool BookTextTools::eventFilter(QObject* watched, QEvent* event) {
  const auto& doc = w_->model().doc;
  if (!doc) return false;
  if (watched == w_->rtbMessage && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A key with Shift or Ctrl passes through, since it may extend the selection or jump by words.
    return key->modifiers() == Qt::NoModifier && EdgeKey(key->key());
  }
  QWidget* box = ActiveBox();
  if (watched != static_cast<QAbstractScrollArea*>(box)->viewport()) return false;
  // Cast before the event's type is known, so the pointer may be used only in the cases for mouse
  // events.
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::RightButton) {
        const QTextCursor c = CursorOf(box);
        // The filter runs before the box handles the press, so this is the selection as it was
        // before the click. The right button is left out.
        held.Press(TextCaret{static_cast<std::size_t>(c.selectionStart()),
                             static_cast<std::size_t>(c.selectionEnd() - c.selectionStart())});
      }
      return false;
    case QEvent::MouseButtonRelease: {
      TextCaret back;
      // When Release hands back a selection, it is put into the box again and the release is
      // swallowed, so the box can't change it afterwards.
      if (!held.Release(back)) return false;
      QTextCursor c = CursorOf(box);
      c.setPosition(static_cast<int>(back.start));
      c.setPosition(static_cast<int>(back.start + back.length), QTextCursor::KeepAnchor);
      SetCursor(box, c);
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // Unless the setting is "1" and the tabs are enabled, the box keeps its usual double-click.
      if (St().Cnf[CnfSec::Books][CnfBooks::DoubleClickOpensWindow] != "1" ||
          !w_->tabBook->isEnabled())
        return false;
      // Switches from the Message page (0) to Full Text (2), and from there back to 0.
      w_->tabBook->setCurrentIndex(w_->tabBook->currentIndex() == 0 ? 2 : 0);
      box->setFocus();
      // Qt sends another release after a double-click, and held is armed for that one.
      held.Arm();
      return true;
    default: return false;
  }
}

void QtBookTextCommands::QuoteMessage(BookDocument& doc, const std::string& path, int mode) {
  // The namespace is needed: the bare name would find this method again and call itself without
  // end.
  zvl::QuoteMessage(doc, path, mode);
}

// Finds the window by the identity of its document and uses that window's own tools, so their
// state and the refresh apply. If no window holds the document, the command runs with a fresh
// state and no window commands.
void QtBookTextCommands::TextKey(BookDocument& doc, char letter) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* w = qobject_cast<frmBook*>(top);
    if (w && w->model().doc.get() == &doc && w->textTools()) return w->textTools()->TextKey(letter);
  }
  TextToolState none;
  TextKeyCommand(doc, none, letter, nullptr);
}

void InstallBookTextWindows() {
  // Static because St() keeps only the address, which must stay valid until the program ends. A
  // second call installs the same object again.
  static QtBookTextCommands commands;
  St().bookwin.textCommands = &commands;
}

}  // namespace zvl
