/*
 * Shows a modal message box whose behaviour is decided by a TimedBoxModel. The constructor builds
 * and lays out the widgets before it registers itself as the model's view and starts the model.
 * Clicks and Esc go to the model, which calls back through Refresh for new captions and Hide to
 * end the modal loop. Run then collects the answer, or makes one up from the request if the window
 * no longer exists.
 */
#include "core/frm_msg_time.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "core/program_title.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/util_text.h"
#include "platform/qt_timer_backend.h"

namespace zvl {

frmMsgTime::frmMsgTime(const TimedBoxRequest& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmMsgTime");
  setModal(true);
  // The program's timer backend is preferred; a private one is made only when none is installed,
  // and it must outlive the model that holds its pointer.
  TimerBackend* timers = St().timers;
  if (!timers) {
    ownTimers_ = std::make_unique<QtTimerBackend>();
    timers = ownTimers_.get();
  }
  model_ = std::make_unique<TimedBoxModel>(request, timers);
  const TimedBoxRequest& r = model_->Request();

  lblMsg = new QLabel(this);
  lblMsg->setObjectName("lblMsg");
  lblMsg->setTextFormat(Qt::PlainText);  // outside text is never read as markup
  lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMsg->hide();
  for (int i = 0; i < 3; ++i) {
    cmdTime[i] = new QPushButton(this);
    cmdTime[i]->setObjectName(QString("cmdTime%1").arg(i));
    connect(cmdTime[i], &QPushButton::clicked, this, [this, i] { model_->Click(i); });
  }
  chkTime = new QCheckBox(Q(r.checkText), this);
  chkTime->setObjectName("chkTime");
  chkTime->setChecked(r.checkValue != 0);
  chkTime->setVisible(model_->HasCheck());

  // The preferred font size plus 8 points; a bad setting leaves the default.
  double points = SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep]) + 8;
  // A setting of 4 gives 12 points; one of -3 gives 5, which is out of range and changes nothing.
  if (points >= 6 && points <= 72) {
    QFont font = lblMsg->font();
    font.setPointSizeF(points);
    lblMsg->setFont(font);
    chkTime->setFont(font);
  }

  SyncCaptions();
  const int d = model_->DefaultIndex();
  cmdTime[d]->setDefault(true);
  labelWidthTwips_ = TimedBoxLabelWidth(r.message);
  lblMsg->setText(Shown(r.message));
  setWindowTitle(Q(BoxTitle(r.title)));
  // Font, text and labelWidthTwips_ must be set by now, because SizeLabel measures with them.
  LayOut();

  // Comes last, since Refresh touches the buttons and needs them to exist.
  model_->SetView(this);
  model_->Start();
}

frmMsgTime::~frmMsgTime() {
  // The model's timer goes first, while its backend still exists.
  model_.reset();
}

TimedBoxAnswer frmMsgTime::Run(const TimedBoxRequest& request) {
  // QPointer turns null if something destroys the window during exec. The model and check box are
  // then gone too, so the answer can come only from the request.
  QPointer<frmMsgTime> box = new frmMsgTime(request);
  box->exec();
  if (!box) {
    TimedBoxAnswer a;
    a.button = request.defaultButton;
    a.checkValue = request.checkValue;
    a.unloadedFromOutside = true;
    return a;
  }
  TimedBoxAnswer a = box->Answer();
  delete box.data();
  return a;
}

// The model learns the state of the check box only here, so its checkValue may be out of date
// before this call.
TimedBoxAnswer frmMsgTime::Answer() const {
  model_->checkValue = chkTime->isChecked() ? 1 : 0;
  return model_->Answer();
}

void frmMsgTime::SyncCaptions() {
  for (int i = 0; i < 3; ++i) {
    cmdTime[i]->setText(Q(model_->Caption(i)));
    cmdTime[i]->setVisible(model_->Shown(i));
  }
}

int frmMsgTime::Px(int twips) const { return TwipsToPx(this, twips); }
int frmMsgTime::Twips(int px) const { return static_cast<int>(PxToTwips(this, px)); }

// The label takes its text's own width when it starts narrow (a short message on one line),
// else the wide width with its words wrapped; never wider than the screen allows.
void frmMsgTime::SizeLabel() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int maxWidth = Px(Twips(screen->availableGeometry().width()) - 500 - 432);
  int width;
  if (labelWidthTwips_ == twips::NarrowLabel) {
    // Wrapping must be off while measuring, or the size hint would describe wrapped text instead
    // of the single line.
    lblMsg->setWordWrap(false);
    width = std::max(lblMsg->sizeHint().width(), Px(twips::NarrowLabel));
  } else {
    width = Px(twips::WideLabel);
  }
  if (width > maxWidth) width = maxWidth;
  // A one-line message cut down to the screen limit is wrapped after all, so its end stays
  // readable.
  lblMsg->setWordWrap(labelWidthTwips_ != twips::NarrowLabel || width == maxWidth);
  int height = lblMsg->wordWrap() ? lblMsg->heightForWidth(width) : lblMsg->sizeHint().height();
  lblMsg->resize(width, height);
}

void frmMsgTime::LayOut() {
  // setFixedSize below can raise a resize event, which calls LayOut again; the flag ends that
  // inner call at once.
  if (layingOut_) return;
  layingOut_ = true;
  SizeLabel();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen->availableGeometry();
  std::array<bool, 3> shown{model_->Shown(0), model_->Shown(1), model_->Shown(2)};
  TimedBoxLayout l =
      LayoutTimedBox(Twips(lblMsg->width()), Twips(lblMsg->height()), model_->HasCheck(), shown,
                     Twips(area.width()), Twips(area.height()));
  auto place = [this](QWidget* w, const TwipRect& r) {
    w->setGeometry(Px(r.left), Px(r.top), Px(r.width), Px(r.height));
  };
  setFixedSize(Px(l.width), Px(l.height));
  place(lblMsg, l.label);
  for (int i = 0; i < 3; ++i)
    if (shown[i]) place(cmdTime[i], l.buttons[i]);
  place(chkTime, l.check);
  // The check box as wide as its caption (so a click anywhere on it counts) and fully inside.
  const QSize hint = chkTime->sizeHint();
  chkTime->setGeometry(Px(l.check.left), std::min(Px(l.check.top), height() - hint.height() - 2),
                       hint.width(), hint.height());
  // The layout counts from the corner of the usable screen area, so with a 40 pixel panel on the
  // left, a left of 0 becomes x = 40.
  move(area.left() + Px(l.left), area.top() + Px(l.top));
  lblMsg->show();
  layingOut_ = false;
}

void frmMsgTime::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  cmdTime[model_->DefaultIndex()]->setFocus();
}

void frmMsgTime::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
}

void frmMsgTime::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    model_->StopCountdown();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmMsgTime::closeEvent(QCloseEvent* event) { event->ignore(); }

// QDialog dismisses itself through reject, so the empty body blocks that way out. Hide calls done
// directly and is not affected.
void frmMsgTime::reject() {}

}  // namespace zvl
