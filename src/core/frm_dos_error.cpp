#include "core/frm_dos_error.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "core/dos_runner.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

namespace {

// Geometry in twips. The heights are the window's outer ones; the frame and caption take
// kFrame of them, so the design's inner size is 7836 x 1656.
constexpr int kInnerWidth = 7836, kFrame = 336;
constexpr int kCompactHeight = 1992, kExpandedHeight = 5736;
constexpr int kCompactButtonTop = 1080, kExpandedButtonTop = 4920;
constexpr int kMargin = 120, kButtonWidth = 1215, kButtonHeight = 375, kLabelHeight = 855;

}  // namespace

frmDOSError::frmDOSError(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmDOSError");
  setWindowTitle("DOS Error");
  setModal(true);
  lblMsg = new QLabel("Function could not complete due to an unsuccessful DOS command.", this);
  lblMsg->setObjectName("lblMsg");
  lblMsg->setTextFormat(Qt::PlainText);  // command lines are never read as markup
  lblMsg->setWordWrap(true);
  lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  chkDetails = new QPushButton("Show Details", this);
  chkDetails->setObjectName("chkDetails");
  chkDetails->setCheckable(true);
  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  txtDetails = new QPlainTextEdit(this);
  txtDetails->setObjectName("txtDetails");
  txtDetails->setReadOnly(true);
  // Only a vertical scroll bar: long output lines wrap at the box's width.
  txtDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtDetails->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont courier("Courier New");
  courier.setStyleHint(QFont::Monospace);
  courier.setFixedPitch(true);
  txtDetails->setFont(courier);
  txtDetails->hide();

  const int w = Px(kInnerWidth) - 2 * Px(kMargin);
  lblMsg->setGeometry(Px(kMargin), Px(kMargin), w, Px(kLabelHeight));
  txtDetails->setGeometry(Px(kMargin), Px(kCompactButtonTop), w,
                          Px(kExpandedButtonTop - kCompactButtonTop - kMargin));
  connect(chkDetails, &QPushButton::toggled, this, [this](bool on) { ShowDetails(on); });
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  Arrange(kCompactHeight, kCompactButtonTop);

  // Centred across, and as high as centres the expanded form.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    int top = std::max(area.top(), area.top() + (area.height() - Px(kExpandedHeight)) / 2);
    move(area.left() + (area.width() - width()) / 2, top);
  }
}

int frmDOSError::Px(int twips) const { return TwipsToPx(this, twips); }

void frmDOSError::Arrange(int heightTwips, int buttonTopTwips) {
  const int top = Px(buttonTopTwips);
  chkDetails->setGeometry(Px(kMargin), top, Px(kButtonWidth + 300), Px(kButtonHeight));
  cmdOK->setGeometry(Px(kInnerWidth - kMargin - kButtonWidth), top, Px(kButtonWidth),
                     Px(kButtonHeight));
  setFixedSize(Px(kInnerWidth), Px(heightTwips - kFrame));
}

void frmDOSError::SetMessage(const std::string& message) { lblMsg->setText(Shown(message)); }

void frmDOSError::ShowDetails(bool on) {
  if (chkDetails->isChecked() != on) {
    chkDetails->setChecked(on);  // runs this again through toggled
    return;
  }
  if (!on) {
    txtDetails->hide();
    Arrange(kCompactHeight, kCompactButtonTop);
    return;
  }
  Arrange(kExpandedHeight, kExpandedButtonTop);
  txtDetails->show();
  // A file that is gone or unreadable leaves the details empty.
  txtDetails->setPlainText(Q(DosErrorDetails(Tag)));
}

void frmDOSError::Run(const std::string& tag, const std::string& message) {
  frmDOSError window;
  window.Tag = tag;
  window.SetMessage(message);
  window.exec();
}

}  // namespace zvl
