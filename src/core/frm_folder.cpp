/*
 * Lets the user pick a folder in a modal window, where folder_ is the folder in view and the combo
 * box's text is the answer. Showing the window resolves the text that Load put there. Enter, a
 * recent folder and a press in the folder list then lead to SetFolder, which rebuilds both lists
 * and writes the folder back as text. ClickOK hands that text to the request's accept function,
 * which may refuse it and keep the window open.
 */
#include "core/frm_folder.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "core/qt_window_edge.h"

namespace zvl {

namespace {

constexpr char kDefaultPrompt[] = "Please select a destination folder.";
constexpr int kDoublePressMs = 400;

}  // namespace

frmFolder::frmFolder(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Select Folder");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinimizeButtonHint &
                 ~Qt::WindowMaximizeButtonHint);
  lblFolder = new QLabel(kDefaultPrompt, this);
  lblFolder->setObjectName("lblFolder");
  lblFolder->setWordWrap(true);  // a caller's prompt may be longer than the window is wide
  cboFolder = new QComboBox(this);
  cboFolder->setObjectName("cboFolder");
  cboFolder->setEditable(true);
  cboFolder->setInsertPolicy(QComboBox::NoInsert);
  // Typed keys reach the combo box (its line edit passes the focus on to it) and are handed to
  // the line edit from there, past any filter on the line edit: Enter is caught on both.
  cboFolder->installEventFilter(this);
  cboFolder->lineEdit()->installEventFilter(this);
  dirFolder = new QListWidget(this);
  dirFolder->setObjectName("dirFolder");
  filFolder = new QListWidget(this);
  filFolder->setObjectName("filFolder");
  filFolder->setSelectionMode(QAbstractItemView::NoSelection);
  filFolder->setFocusPolicy(Qt::NoFocus);
  cmdFolder[0] = new QPushButton("&OK", this);
  cmdFolder[1] = new QPushButton("&Cancel", this);
  cmdFolder[0]->setObjectName("cmdFolder0");
  cmdFolder[1]->setObjectName("cmdFolder1");
  // Push buttons in a QDialog are auto-default; left so, Enter in the folder list would press one.
  for (auto* b : cmdFolder) b->setAutoDefault(false);
  connect(cmdFolder[0], &QPushButton::clicked, this, [this] { ClickOK(); });
  connect(cmdFolder[1], &QPushButton::clicked, this, [this] { ClickCancel(); });
  // The row is passed on, not the item, because SetFolder clears the list and deletes its items.
  connect(dirFolder, &QListWidget::itemPressed, this,
          [this](QListWidgetItem* item) { PressFolderEntry(dirFolder->row(item)); });
  // Only a user's choice fires activated, so the text set by Load and SetFolder starts no further
  // move.
  connect(cboFolder, QOverload<int>::of(&QComboBox::activated), this, [this](int) { GoToText(); });
  auto* grid = new QGridLayout(this);
  grid->addWidget(lblFolder, 0, 0, 1, 2);
  grid->addWidget(cboFolder, 1, 0, 1, 2);
  grid->addWidget(dirFolder, 2, 0);
  grid->addWidget(filFolder, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdFolder[0]);
  buttons->addWidget(cmdFolder[1]);
  grid->addLayout(buttons, 3, 0, 1, 2);
  resize(Px(6500), Px(4700));
  setFixedSize(size());
}

int frmFolder::Px(long twips) const { return TwipsToPx(this, twips); }
long frmFolder::Twips(int px) const { return PxToTwips(this, px); }

void frmFolder::Load(const FolderRequest& request) {
  request_ = request;
  if (!request.title.empty()) setWindowTitle(Q(request.title));
  if (!request.prompt.empty()) lblFolder->setText(Q(request.prompt));
  for (const auto& h : request.history) cboFolder->addItem(Q(h));
  // Must follow the history: the first entry added to an empty combo box becomes current and fills
  // the edit field.
  cboFolder->setEditText(Q(request.current));
  if (request.fontSize > 0) {
    for (QWidget* w : {static_cast<QWidget*>(cboFolder), static_cast<QWidget*>(dirFolder),
                       static_cast<QWidget*>(filFolder)}) {
      QFont f = w->font();
      f.setPointSize(request.fontSize);
      w->setFont(f);
    }
  }
  if (request.left >= 0 && request.top >= 0) {
    move(Px(request.left), Px(request.top));
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void frmFolder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  GoToText();
}

// Text that names no folder leads to the root. With "/srv" in view, "data" is tried as it stands,
// then as "/srv/data"; on the first show folder_ is still empty, so the second try is skipped.
void frmFolder::GoToText() {
  QString text = cboFolder->currentText().trimmed();
  QString target = text;
  if (!text.isEmpty() && !QFileInfo(text).isDir() && !text.startsWith('/') && !folder_.isEmpty()) {
    QString below = QDir(folder_).filePath(text);
    if (QFileInfo(below).isDir()) target = below;
  }
  if (!target.isEmpty() && QFileInfo(target).isDir())
    SetFolder(QDir::cleanPath(QFileInfo(target).absoluteFilePath()));
  else
    SetFolder("/");
}

// Expects a path the caller has already checked. Resetting lastRow_ keeps an earlier press from
// pairing with one made after another kind of move.
void frmFolder::SetFolder(const QString& folder) {
  folder_ = folder;
  dirFolder->clear();
  filFolder->clear();
  QDir dir(folder);
  if (folder != "/") dirFolder->addItem("..");
  for (const QString& d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                        QDir::Name | QDir::IgnoreCase))
    dirFolder->addItem(d);
  for (const QString& f :
       dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase))
    filFolder->addItem(f);
  cboFolder->setEditText(folder);
  cboFolder->lineEdit()->selectAll();
  cboFolder->setFocus();
  lastRow_ = -1;
}

void frmFolder::PressFolderEntry(int row) {
  if (row < 0 || row >= dirFolder->count()) return;
  // A second press on the entry just opened, soon after the first, is taken as OK.
  if (row == lastRow_ && lastPress_.isValid() && lastPress_.elapsed() <= kDoublePressMs) {
    ClickOK();
    return;
  }
  QString name = dirFolder->item(row)->text();
  // With "/srv/data" in view, ".." in row 0 leads to "/srv", whose row 0 is ".." again; a second
  // press within 400 ms then accepts "/srv" instead of moving to the root.
  QString target = name == ".." ? QFileInfo(folder_).absolutePath() : QDir(folder_).filePath(name);
  if (!QFileInfo(target).isDir()) return;
  SetFolder(QDir::cleanPath(target));
  // The folder list was rebuilt: the press counts for the entry at the same place, which is
  // where a quick second press lands.
  lastRow_ = row;
  lastPress_.start();
}

// With "/srv" in view, Enter on "/srv/data" only moves there; a second Enter finds text and folder
// equal and accepts. Comparing again after the move stops a folder that has since vanished, as
// GoToText then lands on the root.
void frmFolder::EnterInCombo() {
  const QString before = folder_.toLower();
  const QString typed = cboFolder->currentText().trimmed().toLower();
  GoToText();
  if (typed == before && folder_.toLower() == before) ClickOK();
}

bool frmFolder::eventFilter(QObject* watched, QEvent* event) {
  const bool inCombo = watched == cboFolder || watched == cboFolder->lineEdit();
  if (inCombo && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      EnterInCombo();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Empty text or a refusal leaves result_ unchanged; without an accept function, other text passes.
void frmFolder::ClickOK() {
  std::string text = U(cboFolder->currentText().trimmed());
  if (text.empty()) return;
  if (request_.accept && !request_.accept(text)) return;
  result_ = text;
  accepted_ = true;
  accept();
}

void frmFolder::ClickCancel() {
  cboFolder->setEditText("");
  result_.clear();
  reject();
}

std::string frmFolder::Run(FolderRequest& request) {
  frmFolder w;
  w.Load(request);
  w.exec();
  request.left = w.Twips(w.x());
  request.top = w.Twips(w.y());
  // Only ClickOK sets accepted_, so Cancel, Esc and the close box give the empty text, though the
  // position is still written back.
  return w.accepted_ ? w.Result() : std::string();
}

}  // namespace zvl
