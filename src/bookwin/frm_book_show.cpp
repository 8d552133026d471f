// frmBook's model glue: the widgets show the document and the window's lists (ShowModel), and
// their places follow the window's size (LayOut).
#include "bookwin/frm_book.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <initializer_list>

#include "bookwin/book_layout.h"
#include "bookwin/chain_editor.h"
#include "bookwin/frm_book_text.h"
#include "core/qt_window_edge.h"

namespace zvl {

namespace {

// An editable box takes any text, and is written only when the text differs, so a refresh leaves
// the caret of a box being typed in alone. A fixed list can only select an existing entry:
// findText gives -1 for an unknown text, which leaves nothing selected.
void SetText(QComboBox* box, const std::string& text) {
  if (box->isEditable()) {
    if (U(box->currentText()) != text) box->setEditText(Q(text));
  } else {
    box->setCurrentIndex(box->findText(Q(text)));
  }
}

void SetText(QLineEdit* box, const std::string& text) {
  // setText moves the caret to the end, so an unchanged text must not be written again while the
  // user edits in the middle of it.
  if (U(box->text()) != text) box->setText(Q(text));
}

void SetText(QPlainTextEdit* box, const std::string& text) {
  // setPlainText resets the caret and the undo history, hence the comparison. The widget reports
  // LF line ends, so callers pass their text through Display first; with CR LF the two would
  // differ on every refresh.
  if (U(box->toPlainText()) != text) box->setPlainText(Q(text));
}

// A document text with CR LF line ends as the widgets show it.
std::string Display(const std::string& text) {
  // Only a CR directly before an LF is dropped: "a", CR, LF, "b" becomes three characters. A lone
  // CR or one at the very end stays, and of CR, CR, LF the first CR is kept.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Converts a rectangle in twips to the widget's pixels. A null widget is skipped, and a negative
// width or height becomes 0, while left and top may be negative.
void Place(QWidget* w, const TwipRect& r) {
  if (!w) return;
  w->setGeometry(TwipsToPx(w, static_cast<double>(r.left)),
                 TwipsToPx(w, static_cast<double>(r.top)),
                 std::max(0, TwipsToPx(w, static_cast<double>(r.width))),
                 std::max(0, TwipsToPx(w, static_cast<double>(r.height))));
}

}  // namespace

void frmBook::FillCombo(QComboBox* box, const std::vector<std::string>& items,
                        const std::string& text) {
  // The text goes in last because clearing drops the current entry, and Qt selects the first item
  // added to an empty fixed list. These steps emit change signals; if a handler calls ShowModel in
  // answer, filling_ makes it return at once.
  box->clear();
  for (const auto& item : items) box->addItem(Q(item));
  SetText(box, text);
}

// Copies the caption, state, mark and visibility of the profile items from the model's lists into
// the actions made by BuildMessageMenu. Entries 0 to 15 must exist in both lists.
void frmBook::ShowProfileMenus() {
  const BookLists& l = model_->lists;
  auto show = [](QAction* a, const ProfileMenuItem& item) {
    a->setText(Q(item.caption));
    a->setEnabled(item.enabled);
    a->setChecked(item.checked);
    a->setVisible(item.visible);
  };
  for (int i = 0; i < 16; ++i) {
    show(mnuQue[i], l.mnuQue[static_cast<std::size_t>(i)]);
    show(mnuReplay[i], l.mnuReplay[static_cast<std::size_t>(i)]);
  }
  show(mnuQueDef, l.mnuQueDef);
  show(mnuReplayDef, l.mnuReplayDef);
  chkQue[0]->setToolTip(Q(l.chkQueTip[0]));
  chkQue[1]->setToolTip(Q(l.chkQueTip[1]));
}

// Expects a document: ShowModel has checked doc_ before calling.
void frmBook::ShowChain() {
  const BookDocument& d = *doc_;
  lstRemailers->clear();
  for (const auto& line : d.lstRemailers) lstRemailers->addItem(Q(line));
  // Clearing the list lost the current row, so it is restored after the refill; -1 leaves no row
  // current.
  lstRemailers->setCurrentRow(d.lstRemailersIndex);
  const QString colours = d.mixmasterColours ? "color: white; background: rgb(128,0,128);"
                                             : "color: white; background: rgb(0,128,128);";
  // The list's type is spelled out because the four pointers have different widget types.
  for (QWidget* w : std::initializer_list<QWidget*>{cboRemailer, txtCaps, txtRemEdit, lstRemailers})
    w->setStyleSheet(colours);
  // The two boxes draw on opposite sources: here the items come from the document and the text
  // from the model's lists, for cboLatent the items from the lists and the text from the document.
  FillCombo(cboRemailer, d.cboRemailer, model_->lists.cboRemailerText);
  FillCombo(cboLatent, model_->lists.cboLatent, d.cboLatent);
  cboLatent->setVisible(d.cboLatentVisible);
  // Worked out from the whole model on each refresh, unlike the neighbouring states, which are
  // stored in the document.
  cboLatent->setEnabled(LatencyEnabled(*model_));
  fraRemEdit->setVisible(d.fraRemEditVisible);
  fraRemEdit->setTitle(Q(d.fraRemEditCaption));
  SetText(txtRemEdit, d.txtRemEdit);
  SetText(txtCaps, d.txtCaps);
  SetText(txtHeaders[2], Display(d.txtHeaders2));
  txtHeaders[2]->setEnabled(d.txtHeaders2Enabled);
  cboHeaders[2]->setEnabled(d.cboHeaders2Enabled);
  SetText(cboGarbage, d.cboGarbage);
  cboGarbage->setEnabled(d.cboGarbageEnabled);
  lblGarbage->setEnabled(d.lblGarbageEnabled);
  for (int i = 0; i < 3; ++i) cmdRemEdit[i]->setEnabled(d.cmdRemEditEnabled[i]);
  lblAddRemailer->setText(Q(d.lblAddRemailer));
  lblChains->setText(Q(d.lblChains));
  // A font is changed on a copy and set back, since font() gives read-only access. Only the weight
  // changes; family and size stay.
  QFont bold = lblChains->font();
  bold.setBold(d.lblChainsBold);
  lblChains->setFont(bold);
  lblChains->setVisible(d.lblChainsVisible);
  // An empty caption falls back to the default here, whereas an empty mnuExpireCaption below
  // leaves the present text as it is.
  mnuRType->setText(Q(d.mnuRTypeCaption.empty() ? "Mixmast&er" : d.mnuRTypeCaption));
  mnuRType->setEnabled(d.mnuRTypeEnabled);
  mnuRemixComp->setChecked(d.mnuRemixComp);
  mnuExpire->setChecked(d.mnuExpire);
  if (!d.mnuExpireCaption.empty()) mnuExpire->setText(Q(d.mnuExpireCaption));
}

// Copies one way, from the document and the lists to the widgets. Setting widgets can fire
// handlers that ask for another refresh, and filling_ turns such a nested call into a no-op.
// Without a document nothing is touched.
void frmBook::ShowModel() {
  if (!doc_ || filling_) return;
  filling_ = true;
  const BookDocument& d = *doc_;
  const BookLists& l = model_->lists;
  // An empty caption leaves the window's title as it was.
  if (!d.caption.empty()) setWindowTitle(Q(d.caption));
  lblStat->setText(Q(d.lblStat.empty() ? "Status" : d.lblStat));
  for (int i = 0; i < 3; ++i) FillCombo(cboTo[i], l.cboTo, d.cboTo[static_cast<std::size_t>(i)]);
  FillCombo(cboNym, l.cboNym, d.cboNym);
  SetText(cboNC, d.cboNC);
  SetText(txtSubject, d.txtSubject);
  for (int i = 0; i < 2; ++i) {
    SetText(txtHeaders[i], Display(d.txtHeaders[static_cast<std::size_t>(i)]));
    FillCombo(cboEncrypt[i], l.cboEncrypt[static_cast<std::size_t>(i)],
              d.cboEncrypt[static_cast<std::size_t>(i)]);
    chkEncrypt[i]->setChecked(d.chkEncrypt[static_cast<std::size_t>(i)] != 0);
    // A button in force (ticked with its key set) shows a bold caption.
    QFont f = chkEncrypt[i]->font();
    f.setBold(d.chkEncrypt[static_cast<std::size_t>(i)] != 0 &&
              !d.cboEncrypt[static_cast<std::size_t>(i)].empty());
    chkEncrypt[i]->setFont(f);
  }
  lblNC->setVisible(d.cboNCVisible);
  cboNC->setVisible(d.cboNCVisible);
  lblAttach->setText(Q(d.lblAttach));
  QFont af = lblAttach->font();
  af.setBold(true);
  af.setItalic(d.lblAttachItalic);
  lblAttach->setFont(af);
  // The two message boxes share one place, so plainActive shows exactly one of them.
  rtbMessage->setVisible(!d.plainActive);
  txtMessage->setVisible(d.plainActive);
  // ShowText picks its box by the same plainActive flag and restores the selection too, so the
  // text needs no SetText here.
  text_->ShowText();
  // Without a font name both boxes keep their fonts. A size of 0 or less leaves the default size
  // of a new QFont.
  if (!l.textFontName.empty()) {
    QFont tf(Q(l.textFontName));
    if (l.textFontSize > 0) tf.setPointSize(l.textFontSize);
    tf.setBold(l.textFontBold);
    rtbMessage->setFont(tf);
    txtMessage->setFont(tf);
  }
  cboArcType->setCurrentIndex(d.cboArcType);
  FillCombo(cboArchive, l.cboArchive, d.cboArchive);
  SetText(txtArchive, d.txtArchive);
  txtArchive->setEnabled(d.txtArchiveEnabled);
  cmdBrowse[0]->setEnabled(d.cmdBrowseArchiveEnabled);
  SetText(txtWork, d.txtWork);
  SetText(txtAttach, d.txtAttach);
  cboEncode->setCurrentIndex(d.cboEncode);
  lstAttach->clear();
  for (const auto& a : d.lstAttach) lstAttach->addItem(Q(a));
  chkSplit->setChecked(d.chkSplit != 0);
  SetText(txtSplit, d.txtSplit);
  txtSplit->setEnabled(d.txtSplitEnabled);
  for (int i = 0; i < 3; ++i) chkQue[i]->setChecked(d.chkQue[static_cast<std::size_t>(i)] != 0);
  chkQue[0]->setEnabled(d.chkQueEnabled[0]);
  chkQue[1]->setEnabled(d.chkQueEnabled[1]);
  tabBook->setEnabled(d.tabBookEnabled);
  fraBook[0]->setEnabled(d.fraBookEnabled[0]);
  fraBook[1]->setEnabled(d.fraBookEnabled[1]);
  for (int i = 0; i < 2; ++i) mnuOption[i]->setChecked(d.mnuOption[static_cast<std::size_t>(i)]);
  ShowProfileMenus();
  ShowChain();
  ShowFields();
  // Has to be reached on every path after filling_ was set: an early return in between would block
  // all later refreshes.
  filling_ = false;
  // Comes last because the code above shows some controls from the document's flags alone. On the
  // Full Text page ShowMessagePage hides them again.
  LayOut();
}

// Places the controls and chooses which page is visible, from the window's size and the current
// tab. Sizes are clamped and computed in twips, and Place turns them back into pixels. A minimized
// window is left as it is.
void frmBook::LayOut() {
  if (isMinimized()) return;
  const long w = PxToTwips(this, central_->width()), h = PxToTwips(this, central_->height());
  const long width = ClampBookWidth(w);
  const BookLayout l = ComputeBookLayout(width, ClampBookHeight(h));
  Place(tabBook, TwipRect{0, 0, l.tabBook.width, 360});
  const int tab = tabBook->currentIndex();
  for (int i = 0; i < 2; ++i) Place(fraBook[i], l.fraBook);
  // Tabs 0 and 2 share the first frame; only tab 1 brings up the second.
  fraBook[0]->setVisible(tab != 1);
  fraBook[1]->setVisible(tab == 1);
  Place(lblStat, l.lblStat);
  for (int i = 0; i < 3; ++i) Place(chkQue[i], l.chkQue[i]);
  PlaceMessagePage(l, tab);
  ShowMessagePage(tab);
  // Must follow PlaceMessagePage: both place cmdRemEdit, and the hop editor's rectangles are the
  // ones that count.
  PlaceHopEditor(l, width);
  PlaceExtraPage(l);
}

// The Message page's controls; the Full Text page (2) is the message box alone.
void frmBook::PlaceMessagePage(const BookLayout& l, int tab) {
  for (int i = 0; i < 3; ++i) {
    Place(cmdTo[i], l.cmdTo[i]);
    Place(cboTo[i], l.cboTo[i]);
    Place(cmdRemailer[i], l.cmdRemailer[i]);
    Place(cmdRemEdit[i], l.cmdRemEdit[i]);
  }
  Place(lblNC, l.lblNC);
  Place(cboNC, l.cboNC);
  Place(lblNym, l.lblNym);
  Place(cboNym, l.cboNym);
  Place(lblSubject, l.lblSubject);
  Place(txtSubject, l.txtSubject);
  Place(txtHeaders[0], l.txtHeaders0);
  Place(cboHeaders[0], l.cboHeaders0);
  Place(lblAddRemailer, l.lblAddRemailer);
  Place(lblChains, l.lblChains);
  Place(lblAttach, l.lblAttach);
  Place(cboRemailer, l.cboRemailer);
  Place(cboLatent, l.cboLatent);
  Place(lstRemailers, l.lstRemailers);
  // The Full Text page gives the message box the frame below a thin top edge.
  const TwipRect message =
      tab == 2 ? TwipRect{l.message.left, 60, l.message.width, l.fraBook.height - 60} : l.message;
  // With a frame 6000 twips high, the Full Text box starts at 60 and is 5940 high, so it ends at
  // the frame's bottom edge. Both boxes get the same rectangle, whichever is visible.
  Place(rtbMessage, message);
  Place(txtMessage, message);
  Place(lblEncrypt, l.lblEncrypt);
  Place(cboEncrypt[0], l.cboEncrypt0);
  Place(cmdStar[0], l.cmdStar0);
  Place(lblSign, l.lblSign);
  Place(cboEncrypt[1], l.cboEncrypt1);
  Place(cmdStar[1], l.cmdStar1);
}

// The Full Text page hides every direct child of the frame except the message boxes; other tabs
// show a fixed list again. A new control on this page must join that list or the conditional group
// below it, or it stays hidden after a visit to Full Text.
void frmBook::ShowMessagePage(int tab) {
  // Direct children only: the inner widgets of a combo box, if hidden one by one, would not come
  // back when the box itself is shown.
  for (QWidget* w : fraBook[0]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != rtbMessage && w != txtMessage && tab == 2) w->hide();
  if (tab != 2) {
    for (QWidget* w : {static_cast<QWidget*>(cmdTo[0]),       static_cast<QWidget*>(cboTo[0]),
                       static_cast<QWidget*>(cmdTo[1]),       static_cast<QWidget*>(cboTo[1]),
                       static_cast<QWidget*>(cmdTo[2]),       static_cast<QWidget*>(cboTo[2]),
                       static_cast<QWidget*>(lblNym),         static_cast<QWidget*>(cboNym),
                       static_cast<QWidget*>(lblSubject),     static_cast<QWidget*>(txtSubject),
                       static_cast<QWidget*>(txtHeaders[0]),  static_cast<QWidget*>(cboHeaders[0]),
                       static_cast<QWidget*>(lblAddRemailer), static_cast<QWidget*>(lblAttach),
                       static_cast<QWidget*>(cboRemailer),    static_cast<QWidget*>(lstRemailers),
                       static_cast<QWidget*>(lblEncrypt),     static_cast<QWidget*>(lblSign),
                       static_cast<QWidget*>(cboEncrypt[0]),  static_cast<QWidget*>(cboEncrypt[1]),
                       static_cast<QWidget*>(cmdStar[0]),     static_cast<QWidget*>(cmdStar[1]),
                       static_cast<QWidget*>(cmdRemailer[0]), static_cast<QWidget*>(cmdRemailer[1]),
                       static_cast<QWidget*>(cmdRemailer[2])})
      w->show();
    // These four depend on the document, so they are left out of the list above, which would show
    // them regardless of their flags.
    if (doc_) {
      lblNC->setVisible(doc_->cboNCVisible);
      cboNC->setVisible(doc_->cboNCVisible);
      lblChains->setVisible(doc_->lblChainsVisible);
      cboLatent->setVisible(doc_->cboLatentVisible);
    }
  }
  // Without a document both boxes stay hidden.
  rtbMessage->setVisible(doc_ && !doc_->plainActive);
  txtMessage->setVisible(doc_ && doc_->plainActive);
}

// The hop editor over the chain list, below the list's last line.
void frmBook::PlaceHopEditor(const BookLayout& l, long width) {
  TwipRect editor = l.fraRemEdit;
  // The list's rectangle counts from the frame's top, so the frame's own top is added. The editor
  // starts 60 twips under the list.
  editor.top = l.fraBook.top + l.lstRemailers.Bottom() + 60;
  // The editor ends 400 twips above the frame's bottom but is never lower than 600. With the
  // bottom at 7000, a top of 5000 gives 1600; a top of 6200 would give 400 and is raised to 600.
  editor.height = std::max(600L, l.fraBook.Bottom() - editor.top - 400);
  Place(fraRemEdit, editor);
  // The editor overlaps the frame, so it has to lie in front of it.
  fraRemEdit->raise();
  // A second layout, used only for the controls inside the editor. Its height is derived from the
  // editor's and not from the window's: an editor of 1600 gives 5992.
  const BookLayout e = ComputeBookLayout(width, editor.height + 732 + 3660);
  Place(txtRemEdit, e.txtRemEdit);
  Place(txtCaps, e.txtCaps);
  Place(txtHeaders[2], e.txtHeaders2);
  Place(cboHeaders[2], e.cboHeaders2);
  Place(lblGarbage, e.lblGarbage);
  Place(cboGarbage, e.cboGarbage);
  for (int i = 0; i < 3; ++i) Place(cmdRemEdit[i], e.cmdRemEdit[i]);
}

void frmBook::PlaceExtraPage(const BookLayout& l) {
  Place(lblArchive, l.lblArchive);
  Place(cboArcType, l.cboArcType);
  Place(cboArchive, l.cboArchive);
  // Takes the same rectangle as cboArchive, so a change to one place moves both controls.
  Place(txtArchive, l.cboArchive);
  Place(cmdBrowse[0], l.cmdBrowse0);
  Place(lblWork, l.lblWork);
  Place(lblWorkFolder, l.lblWorkFolder);
  Place(txtWork, l.txtWork);
  Place(lblAttachments, l.lblAttachments);
  Place(txtAttach, l.txtAttach);
  Place(cmdBrowse[1], l.cmdBrowse1);
  Place(cboEncode, l.cboEncode);
  for (int i = 0; i < 4; ++i) Place(cmdAttach[i], l.cmdAttach[i]);
  Place(lstAttach, l.lstAttach);
  Place(chkEncrypt[0], l.chkEncrypt[0]);
  Place(chkEncrypt[1], l.chkEncrypt[1]);
  Place(chkSplit, l.chkSplit);
  Place(txtSplit, l.txtSplit);
  Place(lblBytes, l.lblBytes);
  Place(lblHeaders, l.lblHeaders);
  Place(cmdHeaderClear, l.cmdHeaderClear);
  Place(txtHeaders[1], l.txtHeaders1);
  Place(cboHeaders[1], l.cboHeaders1);
}

void frmBook::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The geometry is remembered only in the normal state; otherwise the size of a maximized or
  // full-screen window would replace it.
  if (!isMaximized() && !isMinimized() && !isFullScreen()) normalGeometry_ = geometry();
  LayOut();
}

}  // namespace zvl
