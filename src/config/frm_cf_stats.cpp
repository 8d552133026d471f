/*
 * Builds the pages of the statistics settings dialog and moves values between its controls and the
 * stored settings. Load fills the controls once they exist, Values reads them back by the same
 * index mapping, and ApplyControls stores the result. Bookmarks follow another path: the
 * BookmarkEditor holds them, and the handlers copy the boxes into it, change it and then redraw
 * the list and boxes from it. Page colours live in colourTags, with the buttons showing only
 * swatches. OkFirstStep has to come before ApplyControls, because it commits the bookmark still
 * being typed.
 */
#include "config/frm_cf_stats.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_text.h"
#include "platform/ui.h"
#include "stats/colour_map.h"
#include "stats/qt_colours.h"

namespace zvl {

namespace {

QPushButton* Button(QWidget* page, const char* caption, const QString& name) {
  auto* b = new QPushButton(caption, page);
  b->setObjectName(name);
  // In a QDialog a push button is auto-default unless told otherwise, so Enter in a text box could
  // press one of these.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

frmCfStats::frmCfStats(QWidget* parent)
    : ConfigDialog(*FindConfigDialogSpec("frmCfStats"), parent) {
  // `colour` is both start value and result. QColorDialog returns an invalid colour on cancel, and
  // then the number stays as it was.
  ColourDialog = [this](long& colour) {
    const QColor start = ColourFromNumber(colour, palette());
    const QColor chosen = QColorDialog::getColor(start, this);
    if (!chosen.isValid()) return false;
    colour = NumberFromColour(chosen);
    return true;
  };
  BuildOptions(AddFrame());
  // The five address boxes are split over two pages: boxes 0 to 2 here, 3 and 4 on the next.
  BuildLists(AddFrame(), 0, 3);
  BuildLists(AddFrame(), 3, 2);
  BuildBookmarks(AddFrame());
  FinishLayout();
  // Load writes to controls of every page, so it must follow all the Build calls.
  Load();
}

void frmCfStats::BuildOptions(QWidget* page) {
  auto* grid = new QGridLayout(page);
  const char* const checks[] = {"Retrieve stats every", "Refresh capability strings",
                                "Refresh machine and chain info"};
  for (int i = 0; i < 3; ++i) {
    chkStats[i] = new QCheckBox(checks[i], page);
    chkStats[i]->setObjectName(QString("chkStats%1").arg(i));
    // The three boxes share one handler that looks at box 0 alone, so a click on the others sets
    // the same state again. Qt does not emit clicked when code changes the check state, which is
    // why Load sets the enabled state itself.
    connect(chkStats[i], &QCheckBox::clicked, this,
            [this] { txtStats[0]->setEnabled(chkStats[0]->isChecked()); });
  }
  txtStats[0] = new QLineEdit(page);
  txtStats[0]->setObjectName("txtStats0");
  txtStats[0]->setMaxLength(4);
  txtStats[0]->setFixedWidth(60);
  auto* every = new QHBoxLayout;
  every->addWidget(chkStats[0]);
  every->addWidget(txtStats[0]);
  every->addWidget(new QLabel("hours", page));
  every->addStretch(1);
  grid->addLayout(every, 0, 0, 1, 3);
  grid->addWidget(chkStats[1], 1, 0, 1, 3);
  grid->addWidget(chkStats[2], 2, 0, 1, 3);
  txtStats[1] = new QLineEdit(page);
  txtStats[1]->setObjectName("txtStats1");
  txtStats[1]->setMaxLength(255);
  grid->addWidget(new QLabel("Temporary Cache Folder:", page), 3, 0);
  grid->addWidget(txtStats[1], 3, 1, 1, 2);
  grid->addWidget(new QLabel("WARNING: All files in this folder are erased.", page), 4, 1, 1, 2);
  cboStats[0] = new QComboBox(page);
  cboStats[0]->setObjectName("cboStats0");
  // The order of kCacheSizes matters: the settings keep the position in this list, not the size.
  for (int size : kCacheSizes) cboStats[0]->addItem(QString::number(size));
  grid->addWidget(new QLabel("Files To Cache:", page), 5, 0);
  grid->addWidget(cboStats[0], 5, 1, Qt::AlignLeft);
  const char* const proxies[] = {"Proxy A:", "Proxy B:"};
  for (int i = 1; i <= 2; ++i) {
    cboStats[i] = new QComboBox(page);
    // Array index and object name differ here: cboStats[1] is named "cboStats3" and cboStats[2]
    // "cboStats4".
    cboStats[i]->setObjectName(QString("cboStats%1").arg(i + 2));
    cboStats[i]->setEditable(true);
    // A typed proxy stays in the edit field, where Values reads it, and Enter does not add it to
    // the presets.
    cboStats[i]->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& p : ProxyPresets()) cboStats[i]->addItem(Q(p));
    grid->addWidget(new QLabel(proxies[i - 1], page), 5 + i, 0);
    grid->addWidget(cboStats[i], 5 + i, 1, 1, 2);
  }
  auto* colours = new QHBoxLayout;
  const char* const captions[] = {"Text Color", "Background Color", "Link Color",
                                  "Restore Default Colors"};
  for (int i = 0; i < 4; ++i) {
    cmdColor[i] = Button(page, captions[i], QString("cmdColor%1").arg(i));
    colours->addWidget(cmdColor[i]);
    connect(cmdColor[i], &QPushButton::clicked, this, [this, i] { ColorClicked(i); });
  }
  grid->addLayout(colours, 8, 0, 1, 3);
  grid->setRowStretch(9, 1);
  grid->setColumnStretch(2, 1);
}

void frmCfStats::BuildLists(QWidget* page, int first, int count) {
  auto* layout = new QVBoxLayout(page);
  const char* const labels[] = {"CPunk Stats URLs:", "CPunk Chain Stats URLs:", "CPunk Keys URLs:",
                                "Mix Stats URLs:", "Type2.list ; Pubring.mix  URLs:"};
  for (int i = first; i < first + count; ++i) {
    txtUrls[i] = new QPlainTextEdit(page);
    // The names continue after the hours and folder boxes, so txtUrls[0] is "txtStats2" and
    // txtUrls[4] is "txtStats6".
    txtUrls[i]->setObjectName(QString("txtStats%1").arg(i + 2));
    txtUrls[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtUrls[i]->setFont(FixedBoxFont());
    txtUrls[i]->setMinimumWidth(520);
    layout->addWidget(new QLabel(labels[i], page));
    layout->addWidget(txtUrls[i], 1);
  }
}

void frmCfStats::BuildBookmarks(QWidget* page) {
  auto* grid = new QGridLayout(page);
  lstBookmarks = new QListWidget(page);
  lstBookmarks->setObjectName("lstBookmarks");
  grid->addWidget(lstBookmarks, 0, 0, 1, 2);
  txtTitle = new QLineEdit(page);
  txtTitle->setObjectName("txtTitle");
  txtURL = new QLineEdit(page);
  txtURL->setObjectName("txtURL");
  grid->addWidget(new QLabel("Title:", page), 1, 0);
  grid->addWidget(txtTitle, 1, 1);
  grid->addWidget(new QLabel("URL:", page), 2, 0);
  grid->addWidget(txtURL, 2, 1);
  auto* buttons = new QHBoxLayout;
  const char* const captions[] = {"&New", "&Delete", "&Up", "Do&wn"};
  for (int i = 0; i < 4; ++i) {
    cmdBooksmarks[i] = Button(page, captions[i], QString("cmdBooksmarks%1").arg(i));
    buttons->addWidget(cmdBooksmarks[i]);
    connect(cmdBooksmarks[i], &QPushButton::clicked, this, [this, i] { BookmarkClicked(i); });
  }
  buttons->addStretch(1);
  grid->addLayout(buttons, 3, 0, 1, 2);
  // When the row changes, the boxes still hold the text of the bookmark being left. They must be
  // taken before Select moves on, because ShowBookmarks then overwrites them.
  connect(lstBookmarks, &QListWidget::currentRowChanged, this, [this](int row) {
    TakeBoxes();
    bookmarks.Select(row);
    ShowBookmarks();
  });
}

void frmCfStats::Load() {
  const StatsSettings s = LoadStatsSettings();
  for (int i = 0; i < 3; ++i) SetCheckValue(chkStats[i], s.chk[i]);
  // Set as text rather than by index, since a stored proxy need not be one of the presets.
  cboStats[1]->setEditText(Q(s.proxyA));
  cboStats[2]->setEditText(Q(s.proxyB));
  cboStats[0]->setCurrentIndex(s.cacheIndex);
  txtStats[0]->setText(Q(s.txt[0]));
  txtStats[1]->setText(Q(s.txt[1]));
  for (int i = 0; i < 5; ++i) txtUrls[i]->setPlainText(BoxText(s.txt[2 + i]));
  colourTags = s.colours;
  ShowColours();
  bookmarks.Load();
  ShowBookmarks();
  txtStats[0]->setEnabled(chkStats[0]->isChecked());
}

// Mirrors Load, so a change to the index mapping must be made in both. Bookmarks are not part of
// the result; the editor stores them itself.
StatsSettings frmCfStats::Values() const {
  StatsSettings s;
  for (int i = 0; i < 3; ++i) s.chk[i] = CheckValueOf(chkStats[i]);
  s.proxyA = U(cboStats[1]->currentText());
  s.proxyB = U(cboStats[2]->currentText());
  s.cacheIndex = cboStats[0]->currentIndex();
  s.txt[0] = U(txtStats[0]->text());
  s.txt[1] = U(txtStats[1]->text());
  for (int i = 0; i < 5; ++i) s.txt[2 + i] = CellText(txtUrls[i]->toPlainText());
  s.colours = colourTags;
  return s;
}

void frmCfStats::ShowColours() {
  // Each colour button shows its colour as a small swatch.
  for (int i = 0; i < 3; ++i) {
    QPixmap swatch(12, 12);
    swatch.fill(ColourFromNumber(ColourNumberOf(colourTags[i]), palette()));
    cmdColor[i]->setIcon(QIcon(swatch));
  }
}

void frmCfStats::ColorClicked(int index) {
  if (index == 3) {
    colourTags = DefaultStatsColours();
  } else {
    long colour = ColourNumberOf(colourTags[index]);
    // Calling an empty std::function would throw, hence the first test. A cancelled choice leaves
    // the tag and the swatch unchanged.
    if (!ColourDialog || !ColourDialog(colour)) return;
    colourTags[index] = SignPosition(static_cast<double>(colour));
  }
  ShowColours();
}

// Fills the editor's title and url fields only; its list of titles is not touched here.
void frmCfStats::TakeBoxes() {
  bookmarks.title = U(txtTitle->text());
  bookmarks.url = U(txtURL->text());
}

void frmCfStats::ShowBookmarks() {
  // Clearing the list or setting its row would emit currentRowChanged, and that handler would take
  // the old box texts and call this method again. The block ends when the method returns.
  const QSignalBlocker block(lstBookmarks);
  // Items are rebuilt only when their number changed; otherwise they stay and just get new texts.
  if (lstBookmarks->count() != static_cast<int>(bookmarks.titles.size())) {
    lstBookmarks->clear();
    for (const auto& t : bookmarks.titles) lstBookmarks->addItem(Q(t));
  } else {
    for (int i = 0; i < lstBookmarks->count(); ++i)
      lstBookmarks->item(i)->setText(Q(bookmarks.titles[static_cast<std::size_t>(i)]));
  }
  lstBookmarks->setCurrentRow(bookmarks.selected);
  txtTitle->setText(Q(bookmarks.title));
  txtURL->setText(Q(bookmarks.url));
}

void frmCfStats::BookmarkClicked(int index) {
  lstBookmarks->setFocus();
  // Taken before the switch so that each button works on what the user has typed so far.
  TakeBoxes();
  switch (index) {
    case 0:
      if (!bookmarks.New()) {
        MsgBox(Lang(LangId::BookmarkListFull), mb::OKOnly | mb::Information,
               Lang(LangId::ProgramName));
        // Leaves without a redraw, so the typed title and address stay in the boxes.
        return;
      }
      break;
    case 1: bookmarks.Delete(); break;
    case 2: bookmarks.Up(); break;
    default: bookmarks.Down(); break;
  }
  // ShowBookmarks blocks the list's signal, so Select does not run for a row that a button
  // changed. The edited row is therefore set to the selected one here.
  bookmarks.editing = bookmarks.selected;
  ShowBookmarks();
}

// Does not stop OK. The redraw makes the list show the committed title even if the dialog then
// stays open.
bool frmCfStats::OkFirstStep() {
  TakeBoxes();
  bookmarks.Commit();
  ShowBookmarks();
  return true;
}

bool frmCfStats::ApplyControls() {
  StoreStatsSettings(Values());
  bookmarks.Store();
  return true;
}

}  // namespace zvl
