/*
 * Asks for multi-line text or for ticks in a list; both widgets share one place and Load shows the
 * one requested. The buttons, Esc and the close box all end in Finish, which records the outcome
 * in ok_ and leaves the modal loop. Run then writes the window's size back to the request and
 * builds the answer from the widgets, which still hold their contents.
 */
#include "core/frm_multi_box.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "core/qt_window_edge.h"

namespace zvl {

namespace {

constexpr int kMultiButtonWidth = 1215, kMultiButtonHeight = 372;

}  // namespace

frmMultiBox::frmMultiBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Enter Text");
  setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint) & ~Qt::WindowMinimizeButtonHint &
                 ~Qt::WindowContextHelpButtonHint);
  lblMsg = new QLabel(this);
  lblMsg->setObjectName("lblMsg");
  lblMsg->setWordWrap(true);
  lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtInput = new QPlainTextEdit(this);
  txtInput->setObjectName("txtInput");
  txtInput->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtInput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  txtInput->setFont(mono);
  connect(txtInput, &QPlainTextEdit::textChanged, this, [this] { LimitText(); });
  lstInput = new QListWidget(this);
  lstInput->setObjectName("lstInput");
  lstInput->hide();
  const char* captions[2] = {"&OK", "Cancel"};
  for (int i = 0; i < 2; ++i) {
    cmdOK[i] = new QPushButton(captions[i], this);
    cmdOK[i]->setObjectName(QString("cmdOK%1").arg(i));
    // Keeps a button from becoming the default by taking the focus, so Enter stays with the one
    // set as default below.
    cmdOK[i]->setAutoDefault(false);
    connect(cmdOK[i], &QPushButton::clicked, this, [this, i] { Finish(i == 0); });
  }
  // Enter in the list (the key sources) is OK; the text box keeps Enter for its line breaks.
  cmdOK[0]->setDefault(true);
  setMinimumSize(Px(kMinWidth), Px(kMinHeight));
  resize(Px(kInitialWidth), Px(kInitialHeight));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = screen->availableGeometry();
    move(r.center() - rect().center());
  }
}

int frmMultiBox::Px(long twips) const { return TwipsToPx(this, twips); }
long frmMultiBox::Twips(int px) const { return PxToTwips(this, px); }

// Cuts the end of the text, wherever the typing took place. A line break counts as one character
// here but becomes two in Answer, so 31000 characters with 100 breaks are returned as 31100.
void frmMultiBox::LimitText() {
  QString t = txtInput->toPlainText();
  if (t.size() <= kMaxText) return;
  QSignalBlocker block(txtInput);
  txtInput->setPlainText(t.left(kMaxText));
  // setPlainText puts the cursor at the start, where further typing would land.
  txtInput->moveCursor(QTextCursor::End);
}

void frmMultiBox::Load(const MultiInputRequest& request) {
  asList_ = request.asList;
  if (!request.title.empty()) setWindowTitle(Q(request.title));
  // CR LF goes first; otherwise the CR of each pair would become a second line break.
  lblMsg->setText(Q(request.message).replace("\r\n", "\n").replace('\r', '\n'));
  QFont f = txtInput->font();
  if (request.fontSize > 0) f.setPointSize(request.fontSize);
  txtInput->setFont(f);
  QFont lf = lstInput->font();
  if (request.fontSize > 0) lf.setPointSize(request.fontSize);
  lstInput->setFont(lf);
  if (asList_) {
    for (std::size_t i = 0; i < request.items.size(); ++i) {
      auto* item = new QListWidgetItem(Q(request.items[i]), lstInput);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // The list draws a check box only for an entry that has a check state, so the unticked ones
      // need theirs set too.
      item->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    }
    txtInput->hide();
    lstInput->show();
  } else {
    // This fires textChanged, so a text that is too long is cut by LimitText while loading.
    txtInput->setPlainText(Q(request.text).replace("\r\n", "\n"));
    lstInput->hide();
    txtInput->show();
  }
  // A side that is zero or negative keeps its present size: height 6000 with width 0 changes the
  // height alone.
  if (request.height > 0 && request.width > 0)
    resize(Px(request.width), Px(request.height));
  else if (request.height > 0)
    resize(width(), Px(request.height));
  else if (request.width > 0)
    resize(Px(request.width), height());
}

// After a cancel only ok is filled in. In list form, ticked has one entry per row, in the order of
// the request's items.
MultiInputAnswer frmMultiBox::Answer() const {
  MultiInputAnswer a;
  a.ok = ok_;
  if (!ok_) return a;
  if (asList_) {
    for (int i = 0; i < lstInput->count(); ++i)
      a.ticked.push_back(lstInput->item(i)->checkState() == Qt::Checked);
  } else {
    a.text = U(txtInput->toPlainText().replace("\n", "\r\n"));
  }
  return a;
}

long frmMultiBox::HeightTwips() const { return closedByBox_ ? kInitialHeight : Twips(height()); }
long frmMultiBox::WidthTwips() const { return closedByBox_ ? kInitialWidth : Twips(width()); }

// Cancel also goes through accept, so the result of exec tells nothing and ok_ must be read.
// finishing_ is set first so that a reject or close event from here on is not taken for a new
// cancel.
void frmMultiBox::Finish(bool ok) {
  finishing_ = true;
  ok_ = ok;
  if (!ok) txtInput->clear();
  accept();
}

void frmMultiBox::reject() {
  if (finishing_) {
    QDialog::reject();
    return;
  }
  Finish(false);
}

void frmMultiBox::closeEvent(QCloseEvent* event) {
  // Must precede the base call, which runs reject and through it Finish, where finishing_ is set.
  if (!finishing_) closedByBox_ = true;
  QDialog::closeEvent(event);
}

void frmMultiBox::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isMinimized()) return;
  const int w = width(), h = height();
  const int center = w / 2;
  const int bw = Px(kMultiButtonWidth), bh = Px(kMultiButtonHeight);
  // At the initial height of 5100 twips the box spans 600 to 4248 and the buttons 4308 to 4680,
  // leaving a gap of 60. Change these offsets together with the 1452 below.
  const int top = h - Px(420) - bh;
  cmdOK[0]->setGeometry(center - Px(372) - bw, top, bw, bh);
  cmdOK[1]->setGeometry(center + Px(372), top, bw, bh);
  const int boxTop = Px(600);
  const int boxHeight = std::max(h - Px(1452), Px(300));
  lblMsg->setGeometry(Px(48), Px(60), w - Px(96), boxTop - Px(90));
  txtInput->setGeometry(Px(48), boxTop, w - Px(96), boxHeight);
  lstInput->setGeometry(Px(48), boxTop, w - Px(96), boxHeight);
}

MultiInputAnswer frmMultiBox::Run(MultiInputRequest& request) {
  frmMultiBox box;
  box.Load(request);
  box.exec();
  request.height = box.HeightTwips();
  request.width = box.WidthTwips();
  return box.Answer();
}

}  // namespace zvl
