/*
 * Builds the two pages of the retrieval settings dialog and carries values between their controls
 * and a RetrievalSettings record. The constructor creates the controls first and fills them
 * through Load; Values reads them back into the same slots, and ApplyControls stores that record.
 * Slots 0 and 1 of txt are the single-line folder boxes, 2 and 3 the multi-line lists, so both
 * directions must keep the same offset of two.
 */
#include "config/frm_cf_ret.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zvl {

namespace {

template <class T>
T* Named(T* w, const char* name) {
  w->setObjectName(name);
  return w;
}

}  // namespace

// Load writes through control pointers that are null until both Build methods have run, so it
// comes last.
frmCfRet::frmCfRet(QWidget* parent) : ConfigDialog(*FindConfigDialogSpec("frmCfRet"), parent) {
  BuildOptions(AddFrame());
  BuildFilters(AddFrame());
  FinishLayout();
  Load();
}

void frmCfRet::BuildOptions(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  txtFolder[0] = Named(new QLineEdit(page), "txtOpt0");
  txtFolder[1] = Named(new QLineEdit(page), "txtOpt1");
  layout->addWidget(new QLabel("Mail Folder:", page));
  layout->addWidget(txtFolder[0]);
  layout->addWidget(new QLabel("Reply Templates Folder:  (Your books folder)", page));
  layout->addWidget(txtFolder[1]);
  cboOpt = Named(new QComboBox(page), "cboOpt0");
  cboOpt->setEditable(true);
  cboOpt->setInsertPolicy(QComboBox::NoInsert);
  for (const auto& p : DatePatternPresets()) cboOpt->addItem(Q(p));
  layout->addWidget(new QLabel("Date Display Format:", page));
  layout->addWidget(cboOpt);
  lblDate = Named(new QLabel(page), "lblDate");
  layout->addWidget(lblDate);
  const char* const captions[] = {"Decrypt new messages",
                                  "PGP messages only",
                                  "Prompt for unknown private-key passphrases",
                                  "Decode all binary PGP messages inline",
                                  "Update AckSend.TXT",
                                  "Trash nym duplicates",
                                  "Filter news duplicates"};
  // The index is the option's slot in RetrievalSettings::chk, so the captions must keep this
  // order; the layout below shows the boxes in a different one.
  for (int i = 0; i < 7; ++i) {
    chkOpt[i] = new QCheckBox(captions[i], page);
    chkOpt[i]->setObjectName(QString("chkOpt%1").arg(i));
    connect(chkOpt[i], &QCheckBox::clicked, this, [this, i] { OptionClicked(i); });
  }
  for (int i : {6, 5, 4}) layout->addWidget(chkOpt[i]);
  auto* decrypt = new QHBoxLayout;
  decrypt->addWidget(chkOpt[0]);
  decrypt->addWidget(chkOpt[1]);
  decrypt->addStretch(1);
  layout->addLayout(decrypt);
  layout->addWidget(chkOpt[2]);
  layout->addWidget(chkOpt[3]);
  layout->addStretch(1);
  for (QWidget* w : std::initializer_list<QWidget*>{txtFolder[0], txtFolder[1], cboOpt, lblDate})
    w->setFont(FixedBoxFont());
  for (QLineEdit* t : txtFolder) t->setMaxLength(255);
  // Typing a pattern of one's own and picking a preset both refresh the preview.
  connect(cboOpt, &QComboBox::editTextChanged, this, [this] { ShowPreview(); });
  connect(cboOpt, &QComboBox::activated, this, [this] { ShowPreview(); });
}

void frmCfRet::BuildFilters(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  const char* const labels[] = {"Anti-SPAM Filters:", "From Aliases:"};
  for (int i = 0; i < 2; ++i) {
    txtList[i] = new QPlainTextEdit(page);
    txtList[i]->setObjectName(QString("txtOpt%1").arg(i + 2));
    txtList[i]->setLineWrapMode(QPlainTextEdit::NoWrap);  // both scroll bars
    txtList[i]->setFont(FixedBoxFont());
    layout->addWidget(new QLabel(labels[i], page));
    layout->addWidget(txtList[i], 1);
  }
}

void frmCfRet::Load() {
  const RetrievalSettings s = LoadRetrievalSettings();
  for (int i = 0; i < 2; ++i) txtFolder[i]->setText(Q(s.txt[i]));
  for (int i = 0; i < 2; ++i) txtList[i]->setPlainText(BoxText(s.txt[i + 2]));
  cboOpt->setEditText(Q(s.datePattern));
  // setChecked does not emit clicked, so OptionClicked stays out of the loading and the state of
  // chkOpt[1] has to be set separately below.
  for (int i = 0; i < 7; ++i) chkOpt[i]->setChecked(s.chk[i]);
  ApplyGlobalFontSize({txtFolder[0], txtFolder[1], txtList[0], txtList[1]});
  // Needed even though setEditText can trigger the preview: no change signal comes when the stored
  // pattern equals the text already in the box.
  ShowPreview();
  chkOpt[1]->setEnabled(PgpOnlyEnabled(s));
}

RetrievalSettings frmCfRet::Values() const {
  RetrievalSettings s;
  for (int i = 0; i < 2; ++i) s.txt[i] = U(txtFolder[i]->text());
  for (int i = 0; i < 2; ++i) s.txt[i + 2] = CellText(txtList[i]->toPlainText());
  s.datePattern = U(cboOpt->currentText());
  for (int i = 0; i < 7; ++i) s.chk[i] = chkOpt[i]->isChecked();
  return s;
}

void frmCfRet::ShowPreview() { lblDate->setText(Q(DatePreview(U(cboOpt->currentText())))); }

// Runs after a user's click, when the box already has its new state. Switching option 0 off greys
// option 1 but keeps its check mark, which Values still reads.
void frmCfRet::OptionClicked(int index) {
  if (txtFolder[0]->isVisible()) txtFolder[0]->setFocus();
  if (index == 0) chkOpt[1]->setEnabled(chkOpt[0]->isChecked());
}

bool frmCfRet::ApplyControls() {
  StoreRetrievalSettings(Values());
  return true;
}

}  // namespace zvl
