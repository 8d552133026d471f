// frmNBook: the model shown in the controls. Every control is written only when its value
// differs, so typing is never disturbed, and under `syncing_`, so no change handler runs.
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "nym/frm_nbook.h"

namespace zvl {

namespace {

// Both sides are compared in the program's string form, and equal text is skipped because setText
// moves the cursor to the end even when nothing changes.
void SetText(QLineEdit* box, const std::string& text) {
  if (U(box->text()) != text) box->setText(Q(text));
}

void SetPlain(QPlainTextEdit* box, const std::string& text) {
  // The comparison uses the converted form, because that is what the box was given by an earlier
  // call. Comparing the raw text could find a difference on every sync, and setPlainText resets
  // the cursor and the undo history.
  const QString shown = Shown(text);
  if (box->toPlainText() != shown) box->setPlainText(shown);
}

// Lists count as unchanged only when they agree in length, content and order. A rebuild loses the
// current selection.
void SetItems(QComboBox* box, const std::vector<std::string>& items) {
  bool same = box->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < box->count(); ++i)
    same = U(box->itemText(i)) == items[static_cast<std::size_t>(i)];
  if (same) return;
  // clear() also empties the edit field, so the typed text is held here and put back once the
  // items are in.
  const QString text = box->currentText();
  box->clear();
  for (const auto& item : items) box->addItem(Q(item));
  if (box->isEditable()) box->setEditText(text);
}

// An editable box takes any text. Otherwise the text must be one of the items: findText gives -1
// for one that is missing, and the box is then left with no selection.
void SetCombo(QComboBox* box, const std::string& text) {
  if (U(box->currentText()) == text) return;
  if (box->isEditable())
    box->setEditText(Q(text));
  else
    box->setCurrentIndex(box->findText(Q(text)));
}

void SetChecked(QAbstractButton* box, bool on) {
  if (box->isChecked() != on) box->setChecked(on);
}

}  // namespace

void frmNBook::Sync() {
  // The old value is restored at the end instead of false, so a Sync that starts while the guard
  // is already set does not lift it early.
  const bool was = syncing_;
  syncing_ = true;
  const NymEditor& e = model.editor;
  setWindowTitle(Q(model.caption));
  tabNym->setTabText(NymTab::ReplyBlocks, Q(Lang(LangId::ReplyBlocksTab) + (e.chkUpRB ? "*" : "")));
  // shownTab_ is set before the switch because setCurrentIndex emits currentChanged at once, and a
  // slot that reads it then finds the new tab.
  shownTab_ = e.tabNym;
  tabNym->setCurrentIndex(e.tabNym);
  SyncAccount();
  SyncReplyBlocks();
  SyncHops();
  SyncEnabled();
  SetPlain(txtNotes, e.book.notes);
  SetPlain(txtLog, e.book.log);
  lblStat->setText(Q(e.lblStat));
  ProgressBar1->setVisible(e.progressVisible);
  ProgressBar1->setValue(e.progressValue);
  cmdRandom->setEnabled(e.cmdRandomEnabled);
  SetChecked(chkQue[0], model.config.chkCreate != 0);
  SetChecked(chkQue[1], model.chkPreview != 0);
  chkQue[0]->setEnabled(model.config.chkCreateEnabled);
  // Disabling the parent disables every control inside it, while the menu bar lies outside the
  // central widget and is not affected. Each child keeps its own enabled flag, which counts again
  // once the parent is enabled.
  centralWidget()->setEnabled(model.config.windowEnabled);
  for (int i = 0; i < 5; ++i)
    if (mnuOption[i]) mnuOption[i]->setChecked(e.mnuOption[static_cast<std::size_t>(i)]);
  syncing_ = was;
}

void frmNBook::SyncAccount() {
  const NymEditor& e = model.editor;
  // Items go in before the text here and in the other Sync methods, since a list-only box can
  // select just what it already holds.
  SetItems(cboNym, model.lists.nyms);
  SetCombo(cboNym, e.cboNym);
  SetItems(cboUserID, model.lists.userIds);
  SetCombo(cboUserID, e.cboUserID);
  SetText(txtName, e.txtName);
  SetText(txtNymComm, e.txtNymComm);
  for (int i = 0; i < 3; ++i) {
    SetChecked(chkAccount[i], e.chkAccount[static_cast<std::size_t>(i)] != 0);
    chkAccount[i]->setEnabled(e.chkAccountEnabled[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 7; ++i)
    SetChecked(chkNymComm[i], e.chkNymComm[static_cast<std::size_t>(i)] != 0);
}

void frmNBook::SyncReplyBlocks() {
  const NymEditor& e = model.editor;
  SetChecked(chkUpRB, e.chkUpRB != 0);
  chkUpRB->setEnabled(e.chkUpRBEnabled);
  SetItems(cboMaxDate, model.cboMaxDateList);
  SetCombo(cboMaxDate, e.cboMaxDate);
  lblLastDate->setText(Q(model.lblLastDate));
  // Block numbers start at 1 and tab positions at 0, so block 3 is tab 2 and is titled "3" when it
  // has no caption. CurrentBlock is shifted in the same way below.
  for (int b = 1; b < kNymBlocks; ++b) {
    const std::string& caption = e.tabRBCaption[static_cast<std::size_t>(b)];
    tabRB->setTabText(b - 1, Q(caption.empty() ? std::to_string(b) : caption));
  }
  tabRB->setCurrentIndex(e.CurrentBlock - 1);
  lblBlock->setText(Q(e.lblBlock));
  SetChecked(chkActive, e.chkActive != 0);
  chkActive->setStyleSheet(e.chkActive ? "color: red" : "");
  SetItems(cboToHead, model.lists.toHead);
  SetCombo(cboToHead, e.cboToHead);
  SetItems(cboTo, model.lists.to);
  SetCombo(cboTo, e.cboTo);
  SetPlain(txtXHeaders, e.txtXHeaders);
  SetItems(cboMaxSize, model.lists.maxSize);
  SetCombo(cboMaxSize, e.cboMaxSize);
  SetItems(cboMaxCount, model.lists.maxCount);
  SetCombo(cboMaxCount, e.cboMaxCount);
  SetText(txtProb, e.txtProb);
  SetItems(cboFolder, model.lists.folders);
  SetCombo(cboFolder, e.cboFolder);
  // Both buttons follow one flag. Qt refuses to uncheck the checked button of an exclusive pair,
  // so there a change back to optDecrypt[0] takes effect when the second call checks it.
  SetChecked(optDecrypt[1], e.optDecryptFile);
  SetChecked(optDecrypt[0], !e.optDecryptFile);
}

void frmNBook::SyncHops() {
  const NymEditor& e = model.editor;
  const auto& lines = e.lstRemailers;
  if (lstRemailers->count() == static_cast<int>(lines.size())) {
    // Same length: only the lines that changed (a hop renamed or its directives edited).
    for (int i = 0; i < lstRemailers->count(); ++i) {
      const QString line = Q(lines[static_cast<std::size_t>(i)]);
      if (lstRemailers->item(i)->text() != line) lstRemailers->item(i)->setText(line);
    }
  } else {
    lstRemailers->clear();
    for (const auto& line : lines) lstRemailers->addItem(Q(line));
  }
  // Runs after both branches: clear() leaves no current row, so a rebuilt list needs its row set
  // again. An index of -1 means that no row is current.
  if (lstRemailers->currentRow() != e.lstRemailersIndex)
    lstRemailers->setCurrentRow(e.lstRemailersIndex);
  SetItems(cboRemailer, e.cboRemailer);
  // While the user is in this box its text is left alone, even if the model differs. The item list
  // above is still refreshed.
  if (!cboRemailer->hasFocus()) SetCombo(cboRemailer, e.cboRemailerText);
  SetItems(cboLatent, model.lists.latent);
  SetCombo(cboLatent, e.cboLatent);
  lblEncryptKey->setText(Q(e.lblEncryptKey));
  SetText(txtPass, e.txtPass);
  SetItems(cboInflate, model.lists.inflate);
  SetCombo(cboInflate, e.cboInflate);
  SetItems(cboRandHop, model.lists.randHop);
  SetCombo(cboRandHop, e.cboRandHop);
  for (int i = 0; i < 3; ++i) SetChecked(chkTo[i], e.chkTo[static_cast<std::size_t>(i)] != 0);
  // The directive editor.
  fraRemEdit->setVisible(e.fraRemEditVisible);
  fraRemEdit->setTitle(Q(e.fraRemEditCaption.empty() ? "[ - ]" : e.fraRemEditCaption));
  SetText(txtRemEdit, e.txtRemEdit);
  txtRemEdit->setEnabled(e.txtRemEditEnabled);
  SetPlain(txtCaps, e.txtCaps);
  txtCaps->setEnabled(e.txtCapsEnabled);
  SetPlain(txtHeaders2, e.txtHeaders2);
  txtHeaders2->setEnabled(e.txtHeaders2Enabled);
  SetItems(cboHeaders2, model.lists.headers2);
  SetCombo(cboHeaders2, e.cboHeaders2);
  cboHeaders2->setEnabled(e.cboHeaders2Enabled);
  for (int i = 0; i < 3; ++i) cmdRemEdit[i]->setEnabled(e.cmdRemEditEnabled[i]);
}

void frmNBook::SyncEnabled() {
  const NymEditor& e = model.editor;
  // There are two levels: u follows chkUpRB, and ua needs chkActive as well. With chkUpRB set and
  // chkActive clear, the block tabs can be used but fraRB cannot.
  const bool u = e.chkUpRB != 0;
  const bool ua = u && e.chkActive != 0;
  const bool advanced = e.AdvancedShown();
  // chkActive depends on u alone. Under ua, clearing it would disable it, and it could not be
  // ticked again.
  for (QWidget* w : std::initializer_list<QWidget*>{tabRB, cboMaxDate, lblMaxDate, lblLastDate,
                                                    chkActive, lblBlock})
    w->setEnabled(u);
  fraRB->setEnabled(ua);
  // Acts on the container, so whatever shares it with cboToHead is switched too.
  cboToHead->parentWidget()->setEnabled(ua);
  // Visibility is independent of enabling: cboMaxDate is in both lists, so it can be visible but
  // disabled, or hidden while enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{
           lblMaxSize, lblMaxCount, cboMaxSize, cboMaxCount,   lblMaxDate,    lblLastDate,
           cboMaxDate, lblInflate,  lblRandHop, lblProb,       lblFolder,     lblNymComm,
           cboInflate, cboRandHop,  txtProb,    optDecrypt[0], optDecrypt[1], cboFolder,
           txtNymComm, chkTo[0],    chkTo[1],   chkTo[2],      chkAccount[2]})
    w->setVisible(advanced);
  QFont font = lblEncryptKey->font();
  font.setUnderline(advanced);
  lblEncryptKey->setFont(font);
}

// An empty family or a size that is not positive leaves the current one in place, but bold is set
// every time, and any text other than exactly True turns it off. txtNotes has its own settings and
// is not in the list that takes the step size.
void frmNBook::ApplyFonts() {
  const auto& books = St().Cnf[CnfSec::Books];
  QFont notes = txtNotes->font();
  if (!books[CnfBooks::TextFontName].empty()) notes.setFamily(Q(books[CnfBooks::TextFontName]));
  const int size = static_cast<int>(SafeVal(books[CnfBooks::TextFontSize]));
  if (size > 0) notes.setPointSize(size);
  notes.setBold(books[CnfBooks::TextFontBold] == "True");
  txtNotes->setFont(notes);
  // The stored step counts from 8 points: 0 gives 8 and 2 gives 10. At -8 or below no valid point
  // size is left, so the controls keep their fonts.
  const int step = static_cast<int>(SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep])) + 8;
  if (step <= 0) return;
  for (QWidget* w : std::initializer_list<QWidget*>{
           txtLog, cboNym, cboUserID, txtName, txtNymComm, cboRemailer, cboLatent, cboInflate,
           cboRandHop, txtPass, cboToHead, cboTo, cboHeaders2, txtHeaders2, cboFolder, cboMaxDate,
           cboMaxSize, cboMaxCount, txtProb}) {
    QFont f = w->font();
    f.setPointSize(step);
    w->setFont(f);
  }
}

}  // namespace zvl
