/*
 * Builds the four pages of the remailer settings dialog and carries values between the controls
 * and a RemailerSettings record. Show fills the controls and remembers the capability and machine
 * texts; Values reads everything back and compares those two texts with the remembered ones to set
 * the changed flags. Files works out the Mixmaster paths from the boxes as they stand, so the Edit
 * buttons and the key page follow edits not yet stored. The key page is filled when its tab comes
 * to the front, not with the other pages.
 */
#include "config/frm_cf_rmlr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/mix_keys_page.h"
#include "core/document_opener.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/win_services.h"
#include "pgp/mix_keys.h"
#include "platform/ui.h"

namespace zvl {

namespace {

// Makes the single-line box for txtRmlr(index). A maxLength of 0 leaves Qt's own default limit in
// place.
QLineEdit* Box(QWidget* page, int index, int maxLength, bool bold) {
  auto* box = new QLineEdit(page);
  box->setObjectName(QString("txtRmlr%1").arg(index));
  if (maxLength > 0) box->setMaxLength(maxLength);
  box->setFont(FixedBoxFont(bold));
  return box;
}

QPlainTextEdit* LongBox(QWidget* page, const char* name, bool wrap) {
  auto* box = new QPlainTextEdit(page);
  box->setObjectName(name);
  box->setFont(FixedBoxFont());
  if (!wrap) box->setLineWrapMode(QPlainTextEdit::NoWrap);
  return box;
}

QCheckBox* Check(QWidget* page, const char* caption, const QString& name) {
  auto* box = new QCheckBox(caption, page);
  box->setObjectName(name);
  return box;
}

}  // namespace

// The order of the frames matters: the key page is the third, which is the tab number 2 that Load
// and TabChanged test for. Load needs the controls of all four pages, so it follows the Build
// methods.
frmCfRmlr::frmCfRmlr(QWidget* parent) : ConfigDialog(*FindConfigDialogSpec("frmCfRmlr"), parent) {
  BuildAuto(AddFrame());
  BuildMix(AddFrame());
  BuildKeys(AddFrame());
  BuildCaps(AddFrame());
  FinishLayout();
  Load();
}

void frmCfRmlr::BuildAuto(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* note = new QLabel(
      "These settings affect AUTO remailer selection and stats warnings.  See the Mixmaster tab "
      "for additional settings.",
      page);
  note->setObjectName("lblRmlr5");
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* grid = new QGridLayout;
  const char* const labels[] = {"Minimum Uptime%: (CPunk)", "Max Latency (hh:mm): (CPunk)",
                                "Minimum Distance: (CPunk)"};
  const int lengths[] = {5, 5, 2};
  for (int i = 0; i < 3; ++i) {
    txtRmlr[i] = Box(page, i, lengths[i], true);
    // Measured after Box has set the bold font, so the width of six digits fits the longest entry
    // of five, such as 12:30, with some room for the frame.
    txtRmlr[i]->setFixedWidth(txtRmlr[i]->fontMetrics().horizontalAdvance("000000") + 12);
    grid->addWidget(new QLabel(labels[i], page), i, 0);
    grid->addWidget(txtRmlr[i], i, 1);
  }
  // A single ampersand in a check box caption would mark a shortcut key; the doubled one shows as
  // one.
  chkRmlr[0] = Check(page, "Consider history (CPunk && Mix)", "chkRmlr0");
  grid->addWidget(chkRmlr[0], 0, 2);
  cmdDefaults = new QPushButton("Use Defaults", page);
  cmdDefaults->setObjectName("cmdDefaults");
  // Keeps Enter in a text box from pressing this button and replacing the limits.
  cmdDefaults->setAutoDefault(false);
  grid->addWidget(cmdDefaults, 2, 2);
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);
  txtList[0] = LongBox(page, "txtRmlr3", true);
  txtList[1] = LongBox(page, "txtRmlr4", true);
  layout->addWidget(new QLabel(
      "Never choose these remailers as AUTO or RANDOM  (List one name or address per line):",
      page));
  layout->addWidget(txtList[0], 1);
  cboRmlr[0] = new QComboBox(page);
  cboRmlr[0]->setObjectName("cboRmlr0");
  // The position of an entry is the value kept in cbo[0], so new entries belong at the end;
  // inserting one would change the meaning of stored settings.
  for (const char* entry :
       {"The following list has no effect:", "Ignore Uptime% of the following remailers:",
        "Ignore Latency of the following remailers:",
        "Ignore Uptime% and Latency of the following remailers:",
        "Limit select to the following remailers only:"})
    cboRmlr[0]->addItem(entry);
  layout->addWidget(cboRmlr[0], 0, Qt::AlignLeft);
  layout->addWidget(txtList[1], 1);
  connect(cmdDefaults, &QPushButton::clicked, this, [this] { DefaultsClicked(); });
}

void frmCfRmlr::BuildMix(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  // Puts a label, its control and an optional third widget on the current row and moves on to the
  // next. The label is returned so that the advanced rows can be greyed with their boxes. Rows
  // without a label, such as the check boxes, must advance row themselves.
  auto add = [&](const char* label, QWidget* w, QWidget* extra = nullptr) {
    auto* l = new QLabel(label, page);
    grid->addWidget(l, row, 0);
    grid->addWidget(w, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
    return l;
  };
  txtRmlr[5] = Box(page, 5, 0, false);
  add("Program Folder: (Folder containing mixmaste)", txtRmlr[5]);
  cboRmlr[1] = new QComboBox(page);
  cboRmlr[1]->setObjectName("cboRmlr1");
  cboRmlr[1]->addItems({"2.0.3", "2.0.4"});
  add("Mixmaster Version:", cboRmlr[1]);
  // The numbers do not follow the screen here: box 7 stands above box 6. They are slots of
  // RemailerSettings::txt, so moving a row must not renumber its box.
  txtRmlr[7] = Box(page, 7, 0, true);
  add("MINREL: (Minimum Uptime% of AUTO & RANDOM remailers)", txtRmlr[7]);
  txtRmlr[6] = Box(page, 6, 0, true);
  add("MAXLAT: (Maximum Latency of AUTO & RANDOM remailers)  [hh:mm]", txtRmlr[6]);
  txtRmlr[8] = Box(page, 8, 0, true);
  add("DISTANCE: (Minimum distance between AUTO/RANDOM remailers)", txtRmlr[8]);
  chkAdvanced = Check(page, "Change Advanced Settings", "chkAdvanced");
  grid->addWidget(chkAdvanced, row++, 0, 1, 3);
  for (int i = 0; i < 3; ++i) {
    cmdEdit[i] = new QPushButton("Edit", page);
    cmdEdit[i]->setObjectName(QString("cmdEdit%1").arg(i));
    cmdEdit[i]->setAutoDefault(false);
    connect(cmdEdit[i], &QPushButton::clicked, this, [this, i] { EditClicked(i); });
  }
  // Four advanced boxes but three Edit buttons: box 12, the statistics file, has none.
  for (int i = 9; i <= 12; ++i) txtRmlr[i] = Box(page, i, 0, false);
  advancedLabels_[0] = add("MIXPATH: (Contains mixmaste.con  [Leave blank for default location]",
                           txtRmlr[9], cmdEdit[0]);
  chkRmlr[1] = Check(page, "Auto-Maintain mixmaste.con (recommended except for Reliable operators)",
                     "chkRmlr1");
  grid->addWidget(chkRmlr[1], row++, 0, 1, 3);
  advancedLabels_[1] = add("Type2.lis:", txtRmlr[10], cmdEdit[1]);
  advancedLabels_[2] = add("Pubring.mix:", txtRmlr[11], cmdEdit[2]);
  advancedLabels_[3] = add("RELLIST: (Mixmaster statistics file)", txtRmlr[12]);
  // The object names continue from 13, so the label of the fourth row becomes lblRmlr16.
  for (int i = 0; i < 4; ++i) advancedLabels_[i]->setObjectName(QString("lblRmlr%1").arg(13 + i));
  grid->setRowStretch(row, 1);
  grid->setColumnMinimumWidth(1, 220);
  connect(chkAdvanced, &QCheckBox::clicked, this, [this] { AdvancedClicked(); });
  // The check box starts unchecked and Show never sets it, so this call makes the advanced
  // controls start out disabled.
  AdvancedClicked();
}

void frmCfRmlr::BuildKeys(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  lblType2 = new QLabel("type2.lis", page);
  lblType2->setObjectName("lblType2");
  layout->addWidget(lblType2);
  lstMix = new QListWidget(page);
  lstMix->setObjectName("lstMix");
  lstMix->setFont(FixedBoxFont());
  layout->addWidget(lstMix, 1);
  lblPubring = new QLabel("pubring.mix", page);
  lblPubring->setObjectName("lblPubring");
  layout->addWidget(lblPubring);
  txtMixKey = LongBox(page, "txtMixKey", false);
  layout->addWidget(txtMixKey, 2);
  auto* buttons = new QHBoxLayout;
  const char* const captions[] = {"Add / Update", "Remove"};
  for (int i = 0; i < 2; ++i) {
    cmdAdd[i] = new QPushButton(captions[i], page);
    cmdAdd[i]->setObjectName(QString("cmdAdd%1").arg(i));
    cmdAdd[i]->setAutoDefault(false);
    buttons->addWidget(cmdAdd[i]);
    connect(cmdAdd[i], &QPushButton::clicked, this, [this, i] { AddClicked(i); });
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // A remailer chosen by the mouse or the keyboard shows its key.
  connect(lstMix, &QListWidget::currentRowChanged, this, [this] { ShowKey(); });
}

void frmCfRmlr::BuildCaps(QWidget* page) {
  auto* grid = new QGridLayout(page);
  txtCaps = LongBox(page, "txtCaps", false);
  txtMachine = LongBox(page, "txtMachine", true);
  chkRefresh[0] = Check(page, "Auto-Refresh", "chkRefresh0");
  chkRefresh[1] = Check(page, "Auto-Refresh", "chkRefresh1");
  grid->addWidget(new QLabel("Remailer Capability Strings:", page), 0, 0);
  grid->addWidget(chkRefresh[0], 0, 1, Qt::AlignRight);
  grid->addWidget(txtCaps, 1, 0, 1, 2);
  grid->addWidget(new QLabel("Machine and Chain Info:", page), 2, 0);
  grid->addWidget(chkRefresh[1], 2, 1, Qt::AlignRight);
  grid->addWidget(txtMachine, 3, 0, 1, 2);
  grid->setRowStretch(1, 2);
  grid->setRowStretch(3, 1);
  txtCaps->setMinimumSize(560, 220);
}

// The key page is reloaded here when it is on top; otherwise TabChanged fills it once the user
// turns to it.
void frmCfRmlr::Load() {
  if (TabOnTop() == 2) LoadKeysPage();
  Show(LoadRemailerSettings());
}

void frmCfRmlr::Show(const RemailerSettings& s) {
  for (int i = 0; i < 2; ++i) {
    cboRmlr[i]->setCurrentIndex(s.cbo[i]);
    SetCheckValue(chkRmlr[i], s.chk[i]);
    SetCheckValue(chkRefresh[i], s.refresh[i]);
  }
  // Slots 3 and 4 have no single-line box and txtRmlr is null there, so they go to txtList[0] and
  // txtList[1]. Values makes the same split.
  for (int i = 0; i < 13; ++i) {
    if (i == 3 || i == 4)
      txtList[i - 3]->setPlainText(BoxText(s.txt[i]));
    else
      txtRmlr[i]->setText(Q(s.txt[i]));
  }
  txtCaps->setPlainText(BoxText(s.caps));
  txtMachine->setPlainText(BoxText(s.machine));
  // Read back from the boxes and not taken from s, because the text edit may change line ends on
  // the way in. Values then compares like with like, and an untouched box never counts as changed.
  shownCaps_ = txtCaps->toPlainText();
  shownMachine_ = txtMachine->toPlainText();
}

RemailerSettings frmCfRmlr::Values() const {
  RemailerSettings s;
  for (int i = 0; i < 2; ++i) {
    s.cbo[i] = cboRmlr[i]->currentIndex();
    s.chk[i] = CheckValueOf(chkRmlr[i]);
    s.refresh[i] = CheckValueOf(chkRefresh[i]);
  }
  for (int i = 0; i < 13; ++i)
    s.txt[i] = i == 3 || i == 4 ? CellText(txtList[i - 3]->toPlainText()) : U(txtRmlr[i]->text());
  s.caps = CellText(txtCaps->toPlainText());
  s.machine = CellText(txtMachine->toPlainText());
  s.capsChanged = txtCaps->toPlainText() != shownCaps_;
  s.machineChanged = txtMachine->toPlainText() != shownMachine_;
  return s;
}

// The arguments are, in order, the MIXPATH, program folder, type2.lis and pubring.mix boxes.
// Disabled boxes are read too.
MixFiles frmCfRmlr::Files() const {
  return MixFilesOf(U(txtRmlr[9]->text()), U(txtRmlr[5]->text()), U(txtRmlr[10]->text()),
                    U(txtRmlr[11]->text()));
}

// Loading again at each visit picks up paths changed on the Mixmaster tab in the meantime.
void frmCfRmlr::TabChanged(int from, int to) {
  ConfigDialog::TabChanged(from, to);
  if (to == 2) LoadKeysPage();
}

// Changes the enabled state and nothing else: the texts and the check mark stay, and Values and
// Files go on reading them.
void frmCfRmlr::AdvancedClicked() {
  const bool on = chkAdvanced->isChecked();
  for (int i = 9; i <= 12; ++i) txtRmlr[i]->setEnabled(on);
  for (QLabel* l : advancedLabels_) l->setEnabled(on);
  for (QPushButton* b : cmdEdit) b->setEnabled(on);
  chkRmlr[1]->setEnabled(on);
}

// Works on a record of the current controls, then writes back the three limits and the history
// check box alone. Edits elsewhere in the dialog stay, and nothing is stored before OK.
void frmCfRmlr::DefaultsClicked() {
  RemailerSettings s = Values();
  UseDefaultRemailerLimits(s);
  for (int i = 0; i < 3; ++i) txtRmlr[i]->setText(Q(s.txt[i]));
  SetCheckValue(chkRmlr[0], s.chk[0]);
}

void frmCfRmlr::EditClicked(int index) {
  const MixFiles files = Files();
  // The reference points into the local files record, which lives until the method returns. Any
  // index other than 0 or 1 means the key ring.
  const std::string& path = index == 0 ? files.config : index == 1 ? files.list : files.keyRing;
  // An empty result counts as a missing file: the message shows the path under the "not found"
  // title and no editor is started.
  if (SafeDir(path).empty()) {
    MsgBox(path, mb::OKOnly | mb::Critical, Lang(LangId::FileNotFound));
    return;
  }
  HandToDesktop(TextEditorCommand(path));
}

bool frmCfRmlr::ApplyControls() {
  RemailerSettings s = Values();
  StoreRemailerSettings(s);
  // s is read after the store, so the boxes show the two lists as that call left them.
  for (int i = 0; i < 2; ++i) txtList[i]->setPlainText(BoxText(s.txt[3 + i]));
  return true;
}

// Puts the dialog back at its stored position, converting twips to pixels, and fills the controls
// again. Load also renews the remembered capability and machine texts, so the next OK counts just
// the edits made after this point.
void frmCfRmlr::AfterFailedCheck() {
  txtCaps->clear();
  MoveToStoredPlace(
      this, QPoint(TwipsToPx(this, Frame().StoredLeft()), TwipsToPx(this, Frame().StoredTop())));
  Load();
}

}  // namespace zvl
