/*
 * Runs the modal preview dialog that is kept between calls. ShowHopPreviewWindow makes it when
 * none is loaded, Fill loads a request into its boxes, and Run blocks in exec() until a button or
 * a close ends the wait. answer_ is set to 2 before the wait and only a click on a preview button
 * changes it, so closing reads as Cancel. tag_ is non-empty just while Run waits; closing and
 * unloading test it to choose between hiding the window and letting it go. Place and size live in
 * PData, read on construction and written on close and destruction.
 */
#include "book/frm_preview.h"

#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/document_opener.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/util.h"
#include "core/win_services.h"
#include "core/window_menus.h"
#include "platform/files.h"

namespace zvl {

namespace {

// Twips, 1440 to the inch: at 96 dpi 15 make a pixel, so the default width 8064 is about 538
// pixels.
constexpr int kWidth = 8064, kHeight = 6108, kLeft = 48, kTop = 312;
constexpr int kMinWidth = 4848, kMinHeight = 2832;

QPlainTextEdit* Box(QWidget* parent, const char* name, bool wrap) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(true);
  box->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  return box;
}

// The one preview window, kept between calls.
QPointer<frmPreview> gPreview;

}  // namespace

frmPreview::frmPreview(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPreview");
  setWindowTitle("Preview Cypherpunk - [Stage 1/1]");
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  setModal(true);
  txtInfo = Box(this, "txtInfo", true);
  QFont courier("Courier New");
  courier.setStyleHint(QFont::Monospace);
  courier.setFixedPitch(true);
  txtInfo->setFont(courier);
  lblHeaders = new QLabel("Headers:", this);
  lblHeaders->setObjectName("lblHeaders");
  txtHeaders = Box(this, "txtHeaders", false);
  lblBody = new QLabel("Body:   (Shown before encryption)", this);
  lblBody->setObjectName("lblBody");
  rtbBody = Box(this, "rtbBody", true);
  // Read-only, but with a cursor the arrow keys move.
  rtbBody->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Key presses for the body box now reach eventFilter before the box itself.
  rtbBody->installEventFilter(this);
  const char* captions[3] = {"&Next  >", "&Finish  >>", "&Cancel"};
  auto* buttons = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    cmdPreview[i] = new QPushButton(captions[i], this);
    cmdPreview[i]->setObjectName(QString("cmdPreview%1").arg(i));
    // i is captured by value, since the loop variable is gone when a click comes; the button's
    // index is also the answer it gives.
    connect(cmdPreview[i], &QPushButton::clicked, this, [this, i] { ClickPreview(i); });
    buttons->addWidget(cmdPreview[i]);
  }
  cmdOpen = new QPushButton("&Open", this);
  cmdOpen->setObjectName("cmdOpen");
  connect(cmdOpen, &QPushButton::clicked, this, [this] { ClickOpen(); });
  buttons->addWidget(cmdOpen);
  auto* layout = new QVBoxLayout(this);
  // The stretch factors share the height 139 : 208 : 500, so the body gets the largest part.
  layout->addWidget(txtInfo, 139);
  layout->addWidget(lblHeaders);
  layout->addWidget(txtHeaders, 208);
  layout->addWidget(lblBody);
  layout->addWidget(rtbBody, 500);
  layout->addLayout(buttons);
  setMinimumSize(Px(kMinWidth), Px(kMinHeight));
  Restore();
  UseBookFont();
}

// The body in the book text font: Cnf(2,25) name, (2,26) size, (2,27) bold when "True".
void frmPreview::UseBookFont() {
  // An empty font name or a size of 0 or less keeps what the box has; bold is set either way.
  const auto& C = St().Cnf[CnfSec::Books];
  QFont font = rtbBody->font();
  if (!Trim(C[CnfBooks::TextFontName]).empty()) font.setFamily(Q(Trim(C[CnfBooks::TextFontName])));
  const double size = SafeVal(C[CnfBooks::TextFontSize]);
  if (size > 0) font.setPointSizeF(size);
  font.setBold(C[CnfBooks::TextFontBold] == "True");
  rtbBody->setFont(font);
}

bool ArrowLeavesText(const QPlainTextEdit& box, int key) {
  // textCursor() returns a copy, so the trial moves below leave the visible cursor where it is.
  // movePosition gives false when it cannot move, which means the key would leave the text.
  QTextCursor cursor = box.textCursor();
  switch (key) {
    case Qt::Key_Left: return cursor.position() == 0;
    case Qt::Key_Right: return cursor.atEnd();
    case Qt::Key_Up: return !cursor.movePosition(QTextCursor::Up);
    case Qt::Key_Down: return !cursor.movePosition(QTextCursor::Down);
    default: return false;
  }
}

bool frmPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rtbBody && event->type() == QEvent::KeyPress &&
      ArrowLeavesText(*rtbBody, static_cast<QKeyEvent*>(event)->key())) {
    // Accepting the event as well as returning true keeps Qt from offering the key to the parent
    // dialog next.
    event->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void frmPreview::closeEvent(QCloseEvent* event) {
  if (!tag_.empty()) {
    // A preview call waits: only hide, so it returns its answer (2) and the window stays.
    event->ignore();
    // reject() ends exec() without touching answer_, which still holds the 2 that Run put there.
    reject();
    return;
  }
  Store();
  QDialog::closeEvent(event);
}

frmPreview::~frmPreview() { Store(); }

int frmPreview::Px(int twips) const { return TwipsToPx(this, twips); }

// The stored place and size (PData 25 to 29, twips); a stored minimised state is not restored.
void frmPreview::Restore() {
  const auto& P = St().PData;
  int left = static_cast<int>(SafeVal(P[PD::PreviewLeft]));
  int top = static_cast<int>(SafeVal(P[PD::PreviewTop]));
  int width = static_cast<int>(SafeVal(P[PD::PreviewWidth]));
  int height = static_cast<int>(SafeVal(P[PD::PreviewHeight]));
  // A zero width or height means no usable size is stored, and both defaults apply. The default
  // place is taken only if left and top are both empty; a stored "0" counts as a place and is
  // kept.
  if (width == 0 || height == 0) {
    width = kWidth;
    height = kHeight;
    if (P[PD::PreviewLeft].empty() && P[PD::PreviewTop].empty()) left = kLeft, top = kTop;
  }
  // The normal geometry is set before maximising, so the window has a size to return to.
  setGeometry(Px(left), Px(top), Px(width), Px(height));
  if (SafeVal(P[PD::PreviewWindowState]) == 2) setWindowState(Qt::WindowMaximized);
}

void frmPreview::Store() {
  auto& P = St().PData;
  auto T = [&](int px) { return std::to_string(PxToTwips(this, px)); };
  // While maximised only the state is written; the cells keep the last normal place and size
  // instead of those of the full screen.
  const bool maximised = windowState() & Qt::WindowMaximized;
  if (!maximised) {
    P[PD::PreviewLeft] = T(x());
    P[PD::PreviewTop] = T(y());
    P[PD::PreviewWidth] = T(width());
    P[PD::PreviewHeight] = T(height());
  }
  P[PD::PreviewWindowState] = maximised ? "2" : "0";
}

void frmPreview::Fill(const HopPreviewRequest& request) {
  const HopPreviewTexts t = BuildHopPreviewTexts(request);
  setWindowTitle(Q(t.caption));
  txtInfo->setPlainText(Shown(t.info));
  cmdPreview[0]->setEnabled(t.nextEnabled);
  cmdPreview[1]->setEnabled(t.finishEnabled);
  cmdPreview[2]->setText(Q(t.cancelCaption));
  txtHeaders->setPlainText(Shown(request.headerText));
  lblHeaders->setText(Q(t.headersLabel));
  bodyFile_ = request.bodyFile;
  // A decryption result hides the headers box and the body label; lblHeaders stays visible in
  // every mode.
  const bool decryption = request.displayMode == 2;
  txtHeaders->setVisible(!decryption);
  lblBody->setVisible(!decryption);
  if (!decryption) lblBody->setText(Q(t.bodyLabel));
  rtbBody->clear();
  // Declared outside the block because the header split below reads it again.
  std::string body;
  if (!request.bodyFile.empty()) {
    if (ReadFileBytes(request.bodyFile, body))
      rtbBody->setPlainText(Shown(body));
    else
      ErrorBox("cannot read " + request.bodyFile);
  }
  if (request.headerSplit) {
    // The first empty line parts headers from body. For "A: 1\r\n\r\nHi" blank is 4: the headers
    // box gets the first 6 characters, line end included, then the request's own header text, and
    // the body starts at 8 with "Hi". Without an empty line both boxes stay as filled above.
    std::size_t blank = body.find("\r\n\r\n");
    if (blank != std::string::npos) {
      txtHeaders->setPlainText(Shown(body.substr(0, blank + 2) + request.headerText));
      rtbBody->setPlainText(Shown(body.substr(blank + 4)));
    }
  }
  cmdOpen->setEnabled(!request.bodyFile.empty());
}

int frmPreview::Run() {
  // The window is reused, so the answer of the previous call must be cleared first.
  answer_ = 2;
  tag_ = "Loaded";
  // The result of exec() is not used: reject() makes it 0, which would read as Next.
  exec();
  tag_.clear();
  return answer_;
}

void frmPreview::ClickPreview(int index) {
  // Set before done(), because Run returns answer_ as soon as exec() ends. The boxes are emptied
  // since the window outlives the call and would go on holding the message text.
  answer_ = index;
  rtbBody->clear();
  txtInfo->clear();
  txtHeaders->clear();
  hide();
  done(index);
}

void frmPreview::ClickOpen() {
  rtbBody->setFocus();
  // The body file may have gone since Fill; the error leaves the preview open and waiting.
  if (SafeDir(bodyFile_).empty()) {
    ErrorBox(Lang(LangId::FileNotFound));
    return;
  }
  HandToDesktop(TextViewerCommand(bodyFile_));
}

int ShowHopPreviewWindow(const HopPreviewRequest& request) {
  // The window has no parent, so this pointer alone keeps track of it. QPointer turns null when
  // the window is deleted, and the next call then makes a new one.
  if (!gPreview) gPreview = new frmPreview;
  gPreview->Fill(request);
  return gPreview->Run();
}

frmPreview* LoadedPreviewWindow() { return gPreview; }

void UnloadPreviewWindow() {
  if (!gPreview) return;
  // Run is still on the stack while the tag is set, so deleting here would destroy the object it
  // returns to; reject() lets it finish instead.
  if (!gPreview->Tag().empty()) {
    gPreview->reject();
    return;
  }
  delete gPreview;  // stores the window's place
}

}  // namespace zvl
