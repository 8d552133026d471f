/*
 * Shows the book settings on two pages and gathers them again when OK applies them. The
 * constructor must build both pages before it calls Load, because Load writes straight into the
 * widgets. From then on the edits live in the controls, apart from the text font, which is kept in
 * font_ with lblFont as its display. Values() joins the two into one BookSettings, and
 * ApplyControls stores that, so closing without OK leaves the stored settings as they were.
 */
#include "config/frm_cf_book.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zvl {

namespace {

// The position of a caption is the index of its box in chkOpt and of its value in
// BookSettings::chk. Moving a caption alone would tie it to another stored setting.
const char* const kBoxCaptions[] = {
    "Confirm book overwrite", "Confirm text overwrite", "Prompt to save changes",
    "Confirm clear",          "Zero remailer warnings", "Pop-up capability warnings",
    "Alter PGP time-stamp",   "Pop-up stats warnings",  "Uptime-Hist preferred",
    "Middleman warning",      "Double-click opens full"};

// NoInsert lets the user type a heading of their own without adding it to the list; Values() reads
// the text of the box, so it need not match an item.
QComboBox* HeadingBox(QWidget* parent, const std::vector<std::string>& items, int index) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString("cboOpt%1").arg(index));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  for (const auto& h : items) box->addItem(Q(h));
  return box;
}

}  // namespace

frmCfBook::frmCfBook(QWidget* parent) : ConfigDialog(*FindConfigDialogSpec("frmCfBook"), parent) {
  FontDialog = [this](QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, this, "Font");
    if (ok) font = chosen;
    return ok;
  };
  BuildOptions(AddFrame());
  BuildChoiceLists(AddFrame());
  FinishLayout();
  Load();
}

void frmCfBook::BuildOptions(QWidget* page) {
  auto* grid = new QGridLayout(page);
  // The boxes fill column by column, six to a column: box 7 goes to row 1 (7 % 6), column 1 (7 /
  // 6). Row 6 is therefore the first free one for the quoting controls.
  for (int i = 0; i < 11; ++i) {
    chkOpt[i] = new QCheckBox(kBoxCaptions[i], page);
    chkOpt[i]->setObjectName(QString("chkOpt%1").arg(i));
    grid->addWidget(chkOpt[i], i % 6, i / 6);
  }
  // Qt emits clicked for the user's action and not for setChecked, so Load and the re-check after
  // a refusal do not ask the question again.
  connect(chkOpt[kZeroWarningsBox], &QCheckBox::clicked, this,
          [this](bool checked) { ZeroWarningsClicked(checked); });
  BuildQuoting(page, grid);
  auto* signature = new QLabel(
      "Global Signature:  [Note: This signature is not pasted into messages unless you select "
      "Edit|Paste Signature]",
      page);
  signature->setWordWrap(true);
  grid->addWidget(signature, 10, 0, 1, 2);
  // The object names count txtQuote as txtOpt0, so txtLong[i] is txtOpt(i+1) and belongs to
  // s.txt[i + 1].
  txtLong[0] = new QPlainTextEdit(page);
  txtLong[0]->setObjectName("txtOpt1");
  grid->addWidget(txtLong[0], 11, 0, 1, 2);
}

void frmCfBook::BuildQuoting(QWidget* page, QGridLayout* grid) {
  auto* quote = new QHBoxLayout;
  quote->addWidget(new QLabel("Quote message in reply:", page));
  const char* const quoteCaptions[] = {"Always", "Never", "Prompt"};
  // Radio buttons with the same parent exclude each other in Qt. Without a group of their own,
  // choosing a reply kind would clear the quote choice.
  auto* quoteGroup = new QButtonGroup(page);
  for (int i = 0; i < 3; ++i) {
    optQuote[i] = new QRadioButton(quoteCaptions[i], page);
    optQuote[i]->setObjectName(QString("optQuote%1").arg(i));
    quoteGroup->addButton(optQuote[i]);
    quote->addWidget(optQuote[i]);
  }
  quote->addStretch(1);
  quote->addWidget(new QLabel("Quote Character(s):", page));
  txtQuote = new QLineEdit(page);
  txtQuote->setObjectName("txtOpt0");
  txtQuote->setMaxLength(5);
  txtQuote->setFixedWidth(60);
  quote->addWidget(txtQuote);
  grid->addLayout(quote, 6, 0, 1, 2);

  auto* reply = new QHBoxLayout;
  reply->addWidget(new QLabel("Reply heading:", page));
  auto* replyGroup = new QButtonGroup(page);
  const char* const replyCaptions[] = {"Email", "News"};
  // Both heading boxes exist all the time and keep their text; the Email and News buttons just
  // pick the visible one. Values() reads both, whichever is on top.
  headings_ = new QStackedWidget(page);
  cboOpt[0] = HeadingBox(headings_, MailReplyHeadings(), 0);
  cboOpt[1] = HeadingBox(headings_, NewsReplyHeadings(), 1);
  for (int i = 0; i < 2; ++i) {
    optReply[i] = new QRadioButton(replyCaptions[i], page);
    optReply[i]->setObjectName(QString("optReply%1").arg(i));
    replyGroup->addButton(optReply[i]);
    reply->addWidget(optReply[i]);
    headings_->addWidget(cboOpt[i]);
    connect(optReply[i], &QRadioButton::clicked, this,
            [this, i] { headings_->setCurrentIndex(i); });
  }
  reply->addWidget(headings_, 1);
  grid->addLayout(reply, 7, 0, 1, 2);

  auto* font = new QHBoxLayout;
  font->addWidget(new QLabel("Text Font / Size:", page));
  lblFont = new QLabel(page);
  lblFont->setObjectName("lblFont");
  font->addWidget(lblFont, 1);
  const char* const fontCaptions[] = {"Change", "Default"};
  for (int i = 0; i < 2; ++i) {
    cmdFont[i] = new QPushButton(fontCaptions[i], page);
    cmdFont[i]->setObjectName(QString("cmdFont%1").arg(i));
    cmdFont[i]->setAutoDefault(false);
    connect(cmdFont[i], &QPushButton::clicked, this, [this, i] { FontClicked(i); });
    font->addWidget(cmdFont[i]);
  }
  grid->addLayout(font, 8, 0, 1, 2);
}

void frmCfBook::BuildChoiceLists(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  const char* const labels[] = {
      "Header Choice List:  [Appears in drop-down list of Message Books]",
      "Directive Choice List:  [Appears in drop-down list of the Remailer Editor]"};
  for (int i = 0; i < 2; ++i) {
    txtLong[i + 1] = new QPlainTextEdit(page);
    txtLong[i + 1]->setObjectName(QString("txtOpt%1").arg(i + 2));
    txtLong[i + 1]->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(new QLabel(labels[i], page));
    layout->addWidget(txtLong[i + 1], 1);
  }
}

void frmCfBook::Load() {
  const BookSettings s = LoadBookSettings();
  for (int i = 0; i < 11; ++i) SetCheckValue(chkOpt[i], s.chk[i]);
  // The stored value is used directly as an index, so LoadBookSettings has to deliver 0, 1 or 2.
  optQuote[s.quote]->setChecked(true);
  txtQuote->setText(Q(s.txt[0]));
  for (int i = 0; i < 3; ++i) txtLong[i]->setPlainText(BoxText(s.txt[i + 1]));
  font_ = s.font;
  ShowFont();
  ApplyGlobalFontSize({txtQuote, txtLong[0], txtLong[1], txtLong[2]});
  // setEditText also shows a heading that is not among the items of the list.
  for (int i = 0; i < 2; ++i) cboOpt[i]->setEditText(Q(s.heading[i]));
  optReply[0]->setChecked(true);
  headings_->setCurrentIndex(0);
}

BookSettings frmCfBook::Values() const {
  BookSettings s;
  for (int i = 0; i < 11; ++i) s.chk[i] = CheckValueOf(chkOpt[i]);
  for (int i = 0; i < 3; ++i)
    if (optQuote[i]->isChecked()) s.quote = i;
  s.txt[0] = U(txtQuote->text());
  for (int i = 0; i < 3; ++i) s.txt[i + 1] = CellText(txtLong[i]->toPlainText());
  for (int i = 0; i < 2; ++i) s.heading[i] = U(cboOpt[i]->currentText());
  s.font = font_;
  return s;
}

// Draws the label in the font it names. A size of 0 or less is not passed on, because Qt accepts
// positive point sizes only; the label then gets Qt's default size.
void frmCfBook::ShowFont() {
  lblFont->setText(Q(FontLabel(font_)));
  QFont f(Q(font_.name));
  if (font_.size > 0) f.setPointSize(font_.size);
  f.setBold(font_.bold);
  lblFont->setFont(f);
}

// Changes font_ and the label, not the stored settings. The font dialog starts from the current
// font, and when it is cancelled font_ stays as it was.
void frmCfBook::FontClicked(int index) {
  if (index == 0) {
    QFont chosen(Q(font_.name));
    if (font_.size > 0) chosen.setPointSize(font_.size);
    chosen.setBold(font_.bold);
    if (FontDialog && FontDialog(chosen)) {
      font_.name = U(chosen.family());
      font_.size = WholePoints(chosen.pointSizeF());
      font_.bold = chosen.bold();
    }
  } else {
    font_ = DefaultTextFont();
  }
  ShowFont();
}

// The box has already changed when the click arrives, so a refusal has to tick it again. Ticking
// it needs no confirmation.
void frmCfBook::ZeroWarningsClicked(bool checked) {
  if (!checked && !ConfirmZeroWarningsOff()) chkOpt[kZeroWarningsBox]->setChecked(true);
}

bool frmCfBook::ApplyControls() {
  StoreBookSettings(Values());
  return true;
}

}  // namespace zvl
