// frmBook: the widgets it is built of, its life cycle (first activation, placement, close) and
// the book windows by slot. Menus, events and the model glue are frm_book_menus.cpp,
// frm_book_events.cpp and frm_book_show.cpp.
#include "bookwin/frm_book.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

#include "bookwin/book_layout.h"
#include "bookwin/frm_book_text.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "platform/qt_printer.h"

namespace zvl {

namespace {

const char* const kNC[] = {"-acksend",           "+acksend",           "-signsend",
                           "+signsend",          "-acksend +signsend", "+acksend +signsend",
                           "-acksend -signsend", "+acksend -signsend"};
// Added to cboArcType in this order, so an entry's index in the box is its index here.
const char* const kArcTypes[] = {"No archive.",
                                 "Save message and book to Sent folder.",
                                 "Save message to Sent folder.",
                                 "Save message and book to folder:",
                                 "Save message to folder:",
                                 "Append message to text file:",
                                 "Log message to text file:"};
const char* const kEncodings[] = {"MIME Auto", "Text Auto", "Text QP",  "Text 8Bit", "Text HTML",
                                  "Text None", "Base64",    "UUEncode", "PGP Conv"};
// Suggestions only: cboGarbage is editable, so other values can be typed.
const char* const kGarbage[] = {"5r",  "10r", "15r", "20r",  "30r", "40r", "50r", "60r",
                                "70r", "80r", "90r", "100r", "5",   "10",  "15",  "20",
                                "30",  "40",  "50",  "60",   "70",  "80",  "90",  "100"};

QComboBox* Combo(QWidget* parent, bool editable) {
  auto* box = new QComboBox(parent);
  box->setEditable(editable);
  // Without this, Qt would add typed text to the list of an editable box when Enter is pressed.
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QObject::tr(text), parent); }

}  // namespace

// The model comes first because the form takes its own hold on the model's document. All widgets
// are built before Connect, and the host and the printer are set before Load, which already calls
// back through the host. ShowModel comes last, to show what Load prepared.
frmBook::frmBook(int slot, QWidget* parent)
    : QMainWindow(parent), model_(std::make_unique<BookWindowModel>(St().timers, slot)) {
  setWindowTitle(tr("Book"));
  model_->host = this;
  doc_ = model_->doc;
  central_ = new QWidget(this);
  setCentralWidget(central_);
  tabBook = new QTabBar(central_);
  for (const char* t : {"Me&ssage", "E&xtra", "F&ull Text"}) tabBook->addTab(tr(t));
  for (auto& f : fraBook) f = new QFrame(central_);
  BuildMessageTab();
  BuildExtraTab();
  BuildEditor();
  BuildBottomRow();
  text_ = new BookTextTools(this);
  BuildMenus();
  Connect();
  // Watches the events of the whole application, not just this window's, so the destructor has to
  // take it out again.
  qApp->installEventFilter(this);
  const int w = TwipsToPx(this, kBookMinWidth), h = TwipsToPx(this, kBookMinHeight);
  // The minimum is set on the central widget, so a menu bar takes its space in addition to it.
  central_->setMinimumSize(w, h);
  resize(TwipsToPx(this, kBookDesignWidth), TwipsToPx(this, kBookDesignHeight));
  printer_ = MakeQtPrinter();
  // The document only borrows the printer, which the form owns; closeEvent clears the pointer
  // because the document can outlive the window.
  doc_->printer = printer_.get();
  model_->Load();
  ShowModel();
}

frmBook::~frmBook() {
  qApp->removeEventFilter(this);
  // The model is destroyed after this body, when the form is already partly gone, so it must have
  // no host left to call.
  if (model_) model_->host = nullptr;
}

void frmBook::BuildMessageTab() {
  QWidget* p = fraBook[0];
  const char* to[3] = {"To:", "CC:", "Bcc:"};
  for (int i = 0; i < 3; ++i) {
    cmdTo[i] = new QPushButton(tr(to[i]), p);
    cboTo[i] = Combo(p, true);
  }
  lblNC = Label(p, "N-C:");
  cboNC = Combo(p, true);
  // These values go in untranslated, unlike the labels around them.
  for (const char* e : kNC) cboNC->addItem(e);
  lblNym = Label(p, "Nym:");
  cboNym = Combo(p, true);
  lblSubject = Label(p, "Subject:");
  txtSubject = new QLineEdit(p);
  txtHeaders[0] = new QPlainTextEdit(p);
  cboHeaders[0] = Combo(p, false);
  lblAddRemailer = Label(p, "Add Remailer:");
  lblChains = Label(p, "Chains: 0");
  lblAttach = Label(p, "Attachments: ");
  cboRemailer = Combo(p, true);
  // Every key release takes the box's text as the hop's name: a completion offered inline would
  // be taken with it.
  cboRemailer->setCompleter(nullptr);
  cboLatent = Combo(p, true);
  const char* chain[3] = {"&Add", "Remo&ve", "&Clear"};
  // Same order as the index CmdRemailerClick takes: 0 adds, 1 removes, 2 clears.
  for (int i = 0; i < 3; ++i) cmdRemailer[i] = new QPushButton(tr(chain[i]), p);
  lstRemailers = new QListWidget(p);
  // A fixed-pitch font gives each character of a hop line the same width, so the lines stay
  // comparable column by column.
  lstRemailers->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lstRemailers->setContextMenuPolicy(Qt::CustomContextMenu);
  rtbMessage = new QTextEdit(p);
  // Formatted text that is pasted or dropped arrives as plain text.
  rtbMessage->setAcceptRichText(false);
  txtMessage = new QPlainTextEdit(p);
  // The message has two editors in the same frame; this one starts hidden, so rtbMessage is the
  // one seen first.
  txtMessage->hide();
  lblEncrypt = Label(p, "Encrypt:");
  lblSign = Label(p, "Sign:");
  for (int i = 0; i < 2; ++i) {
    cboEncrypt[i] = Combo(p, true);
    cmdStar[i] = new QPushButton("*", p);
  }
}

void frmBook::BuildExtraTab() {
  QWidget* p = fraBook[1];
  lblArchive = Label(p, "Message Archive:");
  cboArcType = Combo(p, false);
  for (const char* t : kArcTypes) cboArcType->addItem(t);
  cboArchive = Combo(p, true);
  txtArchive = new QLineEdit(p);
  cmdBrowse[0] = new QPushButton(tr("Browse"), p);
  lblWork = Label(p, "Work Settings:");
  lblWorkFolder = Label(p, "Work Folder: [Optional]");
  txtWork = new QLineEdit(p);
  txtWork->setMaxLength(7);
  lblAttachments = Label(p, "Attachments:");
  txtAttach = new QLineEdit(p);
  cmdBrowse[1] = new QPushButton("*", p);
  cboEncode = Combo(p, false);
  for (const char* e : kEncodings) cboEncode->addItem(e);
  const char* attach[4] = {"&Add", "&Set", "Re&move", "&Clear"};
  for (int i = 0; i < 4; ++i) cmdAttach[i] = new QPushButton(tr(attach[i]), p);
  lstAttach = new QListWidget(p);
  chkEncrypt[0] = new QPushButton(tr("Encrypt Attachments"), p);
  chkEncrypt[1] = new QPushButton(tr("Sign Attachments"), p);
  // Push buttons that stay down, so each shows an on or off state like a check box.
  for (auto* b : chkEncrypt) b->setCheckable(true);
  chkSplit = new QCheckBox(tr("Split message if larger than"), p);
  txtSplit = new QLineEdit(p);
  // Eight characters allow at most 99999999 bytes.
  txtSplit->setMaxLength(8);
  lblBytes = Label(p, "bytes");
  lblHeaders = Label(p, "Headers:");
  cmdHeaderClear = new QPushButton(tr("Clear"), p);
  txtHeaders[1] = new QPlainTextEdit(p);
  cboHeaders[1] = Combo(p, false);
}

// The directive editor is a child of the central widget, not of a tab's frame, so it does not
// depend on which tab frame is shown. It starts hidden, as a new document has no editor open.
void frmBook::BuildEditor() {
  fraRemEdit = new QGroupBox(central_);
  txtRemEdit = new QLineEdit(fraRemEdit);
  txtRemEdit->setReadOnly(true);
  txtCaps = new QPlainTextEdit(fraRemEdit);
  txtCaps->setReadOnly(true);
  txtHeaders[2] = new QPlainTextEdit(fraRemEdit);
  cboHeaders[2] = Combo(fraRemEdit, false);
  lblGarbage = Label(fraRemEdit, "Garbage:");
  cboGarbage = Combo(fraRemEdit, true);
  for (const char* g : kGarbage) cboGarbage->addItem(g);
  const char* buttons[3] = {"OK", "Cancel", "Set as Default"};
  // The order matches CmdRemEditClick: 0 is OK, 1 is Cancel, 2 is Set as Default.
  for (int i = 0; i < 3; ++i) cmdRemEdit[i] = new QPushButton(tr(buttons[i]), fraRemEdit);
  fraRemEdit->hide();
}

void frmBook::BuildBottomRow() {
  lblStat = new QLabel(tr("Status"), central_);
  // A QLabel has no clicked signal, so a click on the status text has to be caught by an event
  // filter.
  lblStat->installEventFilter(this);
  const char* que[3] = {"&Queue", "Re&play", "Prev&iew"};
  for (int i = 0; i < 3; ++i) {
    chkQue[i] = new QPushButton(tr(que[i]), central_);
    chkQue[i]->setCheckable(true);
  }
}

void frmBook::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange is also sent when the window loses activation, hence the isActiveWindow test;
  // activated_ lets the first activation run only once.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) Activated();
  if (event->type() == QEvent::WindowStateChange)
    model_->windowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
}

void frmBook::Activated() {
  // Set before the book is read: a message box opened during the read would take the activation
  // and give it back, which would otherwise start a second read.
  activated_ = true;
  const bool read = model_->FirstActivate();
  ShowModel();
  // A book that could not be read closes the window (after this event).
  if (!read) QTimer::singleShot(0, this, [this] { close(); });
}

void frmBook::ShowPlaced() {
  const BookPlacement p = ReadBookPlacement();
  // Without a stored size the window keeps the design size from the constructor.
  if (p.sized)
    resize(TwipsToPx(this, static_cast<double>(p.width)),
           TwipsToPx(this, static_cast<double>(p.height)));
  MoveToStoredPlace(this, QPoint(TwipsToPx(this, static_cast<double>(p.left)),
                                 TwipsToPx(this, static_cast<double>(p.top))));
  // Remembered before the window can be maximised, so that Placement still has a normal rectangle
  // to store.
  normalGeometry_ = geometry();
  // Only the maximised state is restored; a window stored as minimised comes back at its normal
  // size.
  if (p.state == 2)
    showMaximized();
  else
    show();
  raise();
  activateWindow();
  // The offscreen and some desktop platforms never activate a window that is not focused:
  // the first activation still runs once the window is up.
  QTimer::singleShot(0, this, [this] {
    if (!activated_) Activated();
  });
}

BookPlacement frmBook::Placement() const {
  BookPlacement p;
  p.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  // A minimised or maximised window reports the remembered normal rectangle, so the next window
  // does not open with the size of the full screen. Positions and sizes are stored in twips,
  // 1/1440 inch, and ShowPlaced converts them back.
  const QRect g = p.state == 0 ? geometry() : normalGeometry_;
  p.left = PxToTwips(this, g.x());
  p.top = PxToTwips(this, g.y());
  p.width = PxToTwips(this, g.width());
  p.height = PxToTwips(this, g.height());
  p.sized = true;
  return p;
}

void frmBook::closeEvent(QCloseEvent* event) {
  // A close event after the first accepted one passes without new questions, since the model has
  // already released its document.
  if (closed_) return event->accept();
  if (!model_->QueryUnload()) return event->ignore();
  closed_ = true;
  // The placement is taken while the window is still visible. The printer is detached through doc_
  // afterwards, because the model's own hold on the document is gone by then.
  model_->Unload(Placement());
  model_->host = nullptr;
  doc_->printer = nullptr;  // the printer goes with the window
  doc_.reset();
  event->accept();
  hide();
  // A queueing run started here is still on the stack: the window goes once it returns.
  if (running_ == 0) deleteLater();
}

// Put off until control is back in the event loop. The C command gets here from inside the model's
// inbox callback, which still calls ShowModel afterwards; closing at once would drop the document
// under it.
void frmBook::CloseWindow() {
  QTimer::singleShot(0, this, [this] { close(); });
}

void frmBook::Focus() {
  raise();
  activateWindow();
}

// Qt stacks override cursors, so each SetBusy(true) needs its own SetBusy(false), or the wait
// cursor stays.
void frmBook::SetBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

QtBookWindows::QtBookWindows() { InstallBookTextWindows(); }

// Gives null for a kind other than 0, a slot outside 0 to 9, or a slot without a window, so Show
// and Close need only this one test.
frmBook* QtBookWindows::Open(int kind, int slot) const {
  if (kind != 0 || slot < 0 || slot > 9) return nullptr;
  return open_[static_cast<std::size_t>(slot)].data();
}

void QtBookWindows::Create(int kind, int slot) {
  if (kind != 0 || slot < 0 || slot > 9) return;
  // No owner deletes the window explicitly: it has no parent and removes itself with deleteLater
  // once it has closed.
  auto* w = new frmBook(slot);
  // Entered before ShowPlaced, so that Open already finds the window during its first activation.
  open_[static_cast<std::size_t>(slot)] = w;
  w->ShowPlaced();
}

void QtBookWindows::Show(int kind, int slot) {
  frmBook* w = Open(kind, slot);
  if (!w) return;
  w->show();
  // Only a minimised window is set to normal; a maximised one keeps its state.
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

void QtBookWindows::Close(int kind, int slot) {
  // A request only: the close runs QueryUnload, and the window stays open when the user declines.
  if (frmBook* w = Open(kind, slot)) w->close();
}

}  // namespace zvl
