#include "bookwin/frm_book.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <initializer_list>

#include "book/book_commands.h"
#include "book/queue_book.h"
#include "bookwin/book_layout.h"
#include "bookwin/chain_editor.h"
#include "bookwin/frm_book_text.h"
#include "bookwin/queue_button_runner.h"
#include "core/language.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_menu.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

const char* const kNC[] = {"-acksend",           "+acksend",           "-signsend",
                           "+signsend",          "-acksend +signsend", "+acksend +signsend",
                           "-acksend -signsend", "+acksend -signsend"};
const char* const kArcTypes[] = {"No archive.",
                                 "Save message and book to Sent folder.",
                                 "Save message to Sent folder.",
                                 "Save message and book to folder:",
                                 "Save message to folder:",
                                 "Append message to text file:",
                                 "Log message to text file:"};
const char* const kEncodings[] = {"MIME Auto", "Text Auto", "Text QP",  "Text 8Bit", "Text HTML",
                                  "Text None", "Base64",    "UUEncode", "PGP Conv"};
const char* const kGarbage[] = {"5r",  "10r", "15r", "20r",  "30r", "40r", "50r", "60r",
                                "70r", "80r", "90r", "100r", "5",   "10",  "15",  "20",
                                "30",  "40",  "50",  "60",   "70",  "80",  "90",  "100"};

QComboBox* Combo(QWidget* parent, bool editable) {
  auto* box = new QComboBox(parent);
  box->setEditable(editable);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QObject::tr(text), parent); }

void SetText(QComboBox* box, const std::string& text) {
  if (box->isEditable()) {
    if (U(box->currentText()) != text) box->setEditText(Q(text));
  } else {
    box->setCurrentIndex(box->findText(Q(text)));
  }
}

void SetText(QLineEdit* box, const std::string& text) {
  if (U(box->text()) != text) box->setText(Q(text));
}

void SetText(QPlainTextEdit* box, const std::string& text) {
  if (U(box->toPlainText()) != text) box->setPlainText(Q(text));
}

// A document text with CR LF line ends as the widgets show it, and back.
std::string Display(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}
std::string Stored(const QString& text) {
  std::string in = U(text), out;
  out.reserve(in.size() + in.size() / 40);
  for (char c : in) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

int Modifiers(const QKeyEvent* e) {
  int m = 0;
  if (e->modifiers() & Qt::ShiftModifier) m |= keymod::Shift;
  if (e->modifiers() & Qt::ControlModifier) m |= keymod::Ctrl;
  if (e->modifiers() & Qt::AltModifier) m |= keymod::Alt;
  return m;
}

void Place(QWidget* w, const TwipRect& r) {
  if (!w) return;
  w->setGeometry(TwipsToPx(w, static_cast<double>(r.left)),
                 TwipsToPx(w, static_cast<double>(r.top)),
                 std::max(0, TwipsToPx(w, static_cast<double>(r.width))),
                 std::max(0, TwipsToPx(w, static_cast<double>(r.height))));
}

}  // namespace

frmBook::frmBook(int slot, QWidget* parent)
    : QMainWindow(parent), model_(std::make_unique<BookWindowModel>(St().timers, slot)) {
  setWindowTitle(tr("Book"));
  model_->host = this;
  doc_ = model_->doc;
  central_ = new QWidget(this);
  setCentralWidget(central_);
  tabBook = new QTabBar(central_);
  for (const char* t : {"Me&ssage", "E&xtra", "F&ull Text"}) tabBook->addTab(tr(t));
  for (auto& f : fraBook) f = new QFrame(central_);
  BuildMessageTab();
  BuildExtraTab();
  BuildEditor();
  BuildBottomRow();
  text_ = new BookTextTools(this);
  BuildMenus();
  Connect();
  qApp->installEventFilter(this);
  const int w = TwipsToPx(this, kBookMinWidth), h = TwipsToPx(this, kBookMinHeight);
  central_->setMinimumSize(w, h);
  resize(TwipsToPx(this, kBookDesignWidth), TwipsToPx(this, kBookDesignHeight));
  model_->Load();
  ShowModel();
}

frmBook::~frmBook() {
  qApp->removeEventFilter(this);
  if (model_) model_->host = nullptr;
}

void frmBook::BuildMessageTab() {
  QWidget* p = fraBook[0];
  const char* to[3] = {"To:", "CC:", "Bcc:"};
  for (int i = 0; i < 3; ++i) {
    cmdTo[i] = new QPushButton(tr(to[i]), p);
    cboTo[i] = Combo(p, true);
  }
  lblNC = Label(p, "N-C:");
  cboNC = Combo(p, true);
  for (const char* e : kNC) cboNC->addItem(e);
  lblNym = Label(p, "Nym:");
  cboNym = Combo(p, true);
  lblSubject = Label(p, "Subject:");
  txtSubject = new QLineEdit(p);
  txtHeaders[0] = new QPlainTextEdit(p);
  cboHeaders[0] = Combo(p, false);
  lblAddRemailer = Label(p, "Add Remailer:");
  lblChains = Label(p, "Chains: 0");
  lblAttach = Label(p, "Attachments: ");
  cboRemailer = Combo(p, true);
  cboLatent = Combo(p, true);
  const char* chain[3] = {"&Add", "Remo&ve", "&Clear"};
  for (int i = 0; i < 3; ++i) cmdRemailer[i] = new QPushButton(tr(chain[i]), p);
  lstRemailers = new QListWidget(p);
  lstRemailers->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lstRemailers->setContextMenuPolicy(Qt::CustomContextMenu);
  rtbMessage = new QTextEdit(p);
  rtbMessage->setAcceptRichText(false);
  txtMessage = new QPlainTextEdit(p);
  txtMessage->hide();
  lblEncrypt = Label(p, "Encrypt:");
  lblSign = Label(p, "Sign:");
  for (int i = 0; i < 2; ++i) {
    cboEncrypt[i] = Combo(p, true);
    cmdStar[i] = new QPushButton("*", p);
  }
}

void frmBook::BuildExtraTab() {
  QWidget* p = fraBook[1];
  lblArchive = Label(p, "Message Archive:");
  cboArcType = Combo(p, false);
  for (const char* t : kArcTypes) cboArcType->addItem(t);
  cboArchive = Combo(p, true);
  txtArchive = new QLineEdit(p);
  cmdBrowse[0] = new QPushButton(tr("Browse"), p);
  lblWork = Label(p, "Work Settings:");
  lblWorkFolder = Label(p, "Work Folder: [Optional]");
  txtWork = new QLineEdit(p);
  txtWork->setMaxLength(7);
  lblAttachments = Label(p, "Attachments:");
  txtAttach = new QLineEdit(p);
  cmdBrowse[1] = new QPushButton("*", p);
  cboEncode = Combo(p, false);
  for (const char* e : kEncodings) cboEncode->addItem(e);
  const char* attach[4] = {"&Add", "&Set", "Re&move", "&Clear"};
  for (int i = 0; i < 4; ++i) cmdAttach[i] = new QPushButton(tr(attach[i]), p);
  lstAttach = new QListWidget(p);
  chkEncrypt[0] = new QPushButton(tr("Encrypt Attachments"), p);
  chkEncrypt[1] = new QPushButton(tr("Sign Attachments"), p);
  for (auto* b : chkEncrypt) b->setCheckable(true);
  chkSplit = new QCheckBox(tr("Split message if larger than"), p);
  txtSplit = new QLineEdit(p);
  txtSplit->setMaxLength(8);
  lblBytes = Label(p, "bytes");
  lblHeaders = Label(p, "Headers:");
  cmdHeaderClear = new QPushButton(tr("Clear"), p);
  txtHeaders[1] = new QPlainTextEdit(p);
  cboHeaders[1] = Combo(p, false);
}

void frmBook::BuildEditor() {
  fraRemEdit = new QGroupBox(central_);
  txtRemEdit = new QLineEdit(fraRemEdit);
  txtRemEdit->setReadOnly(true);
  txtCaps = new QPlainTextEdit(fraRemEdit);
  txtCaps->setReadOnly(true);
  txtHeaders[2] = new QPlainTextEdit(fraRemEdit);
  cboHeaders[2] = Combo(fraRemEdit, false);
  lblGarbage = Label(fraRemEdit, "Garbage:");
  cboGarbage = Combo(fraRemEdit, true);
  for (const char* g : kGarbage) cboGarbage->addItem(g);
  const char* buttons[3] = {"OK", "Cancel", "Set as Default"};
  for (int i = 0; i < 3; ++i) cmdRemEdit[i] = new QPushButton(tr(buttons[i]), fraRemEdit);
  fraRemEdit->hide();
}

void frmBook::BuildBottomRow() {
  lblStat = new QLabel(tr("Status"), central_);
  lblStat->installEventFilter(this);
  const char* que[3] = {"&Queue", "Re&play", "Prev&iew"};
  for (int i = 0; i < 3; ++i) {
    chkQue[i] = new QPushButton(tr(que[i]), central_);
    chkQue[i]->setCheckable(true);
  }
}

void frmBook::BuildMenus() {
  QMenuBar* bar = menuBar();
  BuildFileMenu(bar->addMenu(tr("&File")));
  text_->AddEditMenu(bar->addMenu(tr("&Edit")));
  QMenu* message = bar->addMenu(tr("&Message"));
  BuildMessageMenu(message);
  BuildRemailersMenu(bar->addMenu(tr("&Remailers")));
  QMenu* tools = bar->addMenu(tr("&Tools"));
  tools->addAction(tr("View Mi&x Keyring..."), this, [] { ShowConfigDialog(3, 3); });
  text_->AddToolsItems(tools);
  BuildOptionsMenu(bar->addMenu(tr("&Options")), message);
  AddWindowMenu(bar, this);
  BuildHelpMenu(bar->addMenu(tr("&Help")));
  BuildChainPopup();
}

void frmBook::BuildFileMenu(QMenu* file) {
  const std::pair<int, const char*> items[] = {{disk::Open, "&Open..."},
                                               {disk::ReOpen, "&Re-Open"},
                                               {disk::Save, "&Save\tCtrl+S"},
                                               {disk::SaveAs, "Save &As..."},
                                               {disk::SaveAsTemplate, "Save As &Template..."},
                                               {disk::NameAs, "Na&me As...\tShift+F5"},
                                               {disk::AutoName, "A&uto-Name\tShift+F6"},
                                               {disk::LoadText, "&Load Text File\tCtrl+O"},
                                               {disk::InsertText, "&Insert Text File\tCtrl+N"},
                                               {disk::SaveTextAs, "Save Te&xt As..."},
                                               {disk::PrintText, "&Print Text\tCtrl+P"},
                                               {disk::Close, "&Close"},
                                               {disk::SaveAndClose, "Save an&d Close"}};
  for (const auto& [index, caption] : items) {
    QAction* a = file->addAction(tr(caption), this, [this, index = index] {
      if (!doc_ || closed_) return;
      MnuDiskClick(*doc_, index);
      ShowModel();
    });
    if (index == disk::NameAs) a->setShortcut(Qt::SHIFT | Qt::Key_F5);
    if (index == disk::AutoName) a->setShortcut(Qt::SHIFT | Qt::Key_F6);
  }
}

void frmBook::BuildMessageMenu(QMenu* message) {
  mnuQueVia = message->addMenu(tr("&Queue Via"));
  mnuReplayVia = message->addMenu(tr("&Replay Via"));
  mnuQueDef = mnuQueVia->addAction(tr("Default SMTP"), this, [this] { Queue(0, -1, true); });
  mnuReplayDef = mnuReplayVia->addAction(tr("Default SMTP"), this, [this] { Queue(1, -1, true); });
  mnuQueVia->addSeparator();
  mnuReplayVia->addSeparator();
  for (int i = 0; i < 16; ++i) {
    mnuQue[i] = mnuQueVia->addAction(QString(), this, [this, i] { Queue(0, i, true); });
    mnuReplay[i] = mnuReplayVia->addAction(QString(), this, [this, i] { Queue(1, i, true); });
    mnuQue[i]->setCheckable(true);
    mnuReplay[i]->setCheckable(true);
  }
  message->addAction(tr("&Override Default Profile..."), this, [this] {
    if (!doc_ || closed_) return;
    MnuOverrideSmtpClick(*doc_);
    ShowModel();
  });
  message->addAction(tr("&Configuration..."), this, [] { ShowConfigDialog(6, 0); });
  text_->AddMessageItems(message);
}

void frmBook::BuildRemailersMenu(QMenu* remailers) {
  mnuRType = remailers->addAction(tr("Mixmast&er"), this, [this] {
    MnuRTypeClick(*model_);
    ShowModel();
  });
  mnuRType->setShortcut(Qt::CTRL | Qt::Key_M);
  remailers->addAction(tr("Show &AUTO"), this, [this] { MnuShowAutoClick(*model_); });
  remailers->addSeparator();
  remailers->addAction(tr("&Refresh Stats"), this, [this] {
    if (doc_) doc_->lblStat = Lang(LangId::RefreshingRemailerStatistics);
    ShowModel();
    RunWebCommand(1, "", "");
  });
  remailers->addAction(tr("&View Stats"), this, [] {
    RunWebCommand(0, (St().AppDir / "Stats" / "Stats.htm").string(), "");
  });
  remailers->addAction(tr("Get CPunk &Keys"), this, [] { RunWebCommand(2, "", ""); });
  remailers->addAction(tr("Get &Mix Keys"), this, [] { RunWebCommand(3, "", ""); });
  remailers->addSeparator();
  remailers->addAction(tr("&Configuration..."), this, [] { ShowConfigDialog(3, 0); });
}

// The Options menu; the header field items go into `message` and `options`.
void frmBook::BuildOptionsMenu(QMenu* options, QMenu* message) {
  const char* opts[2] = {"Show &Advanced", "Alternate Text &Box"};
  for (int i = 0; i < 2; ++i) {
    mnuOption[i] = options->addAction(tr(opts[i]), this, [this, i] {
      if (!doc_ || closed_) return;
      doc_->MnuOptionClick(i);
      if (i == 0 && doc_->mnuOption[0]) doc_->RefreshBookState();
      ShowModel();
    });
    mnuOption[i]->setCheckable(true);
  }
  QMenu* cpunk = options->addMenu(tr("Cypherpu&nk"));
  mnuRemixComp = cpunk->addAction(tr("&Remix Compliant"), this, [this] {
    MnuRemixCompClick(*model_);
    ShowModel();
  });
  mnuRemixComp->setCheckable(true);
  mnuExpire = cpunk->addAction(tr("E&xpiration"), this, [this] {
    MnuExpireClick(*model_);
    ShowModel();
  });
  mnuExpire->setCheckable(true);
  BuildFieldMenus(message, options);
  options->addSeparator();
  text_->AddOptionsItems(options);
  options->addSeparator();
  options->addAction(tr("&Configuration...\tF7"), this, [] { ShowConfigDialog(2, 0); });
}

void frmBook::BuildHelpMenu(QMenu* help) {
  const auto& helps = HelpMenuCaptions();
  for (int i = 0; i < static_cast<int>(helps.size()); ++i) {
    const std::string& caption = helps[static_cast<std::size_t>(i)];
    if (caption.empty()) continue;
    if (caption == "-")
      help->addSeparator();
    else
      help->addAction(Q(caption), this,
                      [this, i] { ShowHelp(i, BookHelpAnchor(tabBook->currentIndex()), ""); });
  }
}

// The pop-up menu of the chain list.
void frmBook::BuildChainPopup() {
  mnuChain = new QMenu(this);
  mnuChain->addAction(tr("&Add AUTO"), this, [this] {
    MnuRemEditClick(*model_, 0);
    ShowModel();
  });
  mnuChain->addAction(tr("Remo&ve"), this, [this] {
    MnuRemEditClick(*model_, 1);
    ShowModel();
  });
  mnuChain->addSeparator();
  mnuEditDirectives = mnuChain->addAction(tr("&Edit Directives..."), this, [this] {
    MnuRemEditClick(*model_, 3);
    ShowModel();
  });
  mnuEditDirectives->setCheckable(true);
}

void frmBook::Connect() {
  auto edited = [this](auto apply) {
    return [this, apply](auto&&...) {
      if (filling_ || !doc_ || closed_) return;
      apply(*doc_);
      doc_->dirty = true;
    };
  };
  for (int i = 0; i < 3; ++i)
    connect(cboTo[i], &QComboBox::editTextChanged, this, edited([this, i](BookDocument& d) {
              d.cboTo[static_cast<std::size_t>(i)] = U(cboTo[i]->currentText());
            }));
  connect(cboNC, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboNC = U(cboNC->currentText()); }));
  connect(cboNym, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboNym = U(cboNym->currentText()); }));
  connect(txtSubject, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtSubject = U(txtSubject->text()); }));
  for (int i = 0; i < 2; ++i) {
    connect(txtHeaders[i], &QPlainTextEdit::textChanged, this, edited([this, i](BookDocument& d) {
              d.txtHeaders[static_cast<std::size_t>(i)] = Stored(txtHeaders[i]->toPlainText());
            }));
    connect(cboEncrypt[i], &QComboBox::editTextChanged, this, edited([this, i](BookDocument& d) {
              d.cboEncrypt[static_cast<std::size_t>(i)] = U(cboEncrypt[i]->currentText());
            }));
    connect(chkEncrypt[i], &QPushButton::toggled, this, edited([this, i](BookDocument& d) {
              d.chkEncrypt[static_cast<std::size_t>(i)] = chkEncrypt[i]->isChecked() ? 1 : 0;
              d.RefreshBookState();
              ShowModel();
            }));
  }
  connect(txtHeaders[2], &QPlainTextEdit::textChanged, this, edited([this](BookDocument& d) {
            d.txtHeaders2 = Stored(txtHeaders[2]->toPlainText());
          }));
  connect(cboGarbage, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboGarbage = U(cboGarbage->currentText()); }));
  connect(rtbMessage, &QTextEdit::textChanged, this,
          edited([this](BookDocument& d) { d.rtbMessage = Stored(rtbMessage->toPlainText()); }));
  connect(txtMessage, &QPlainTextEdit::textChanged, this, edited([this](BookDocument& d) {
            d.txtMessage = PlainBoxCut(Stored(txtMessage->toPlainText()));
          }));
  connect(txtWork, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtWork = U(txtWork->text()); }));
  connect(txtAttach, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtAttach = U(txtAttach->text()); }));
  connect(txtArchive, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtArchive = U(txtArchive->text()); }));
  connect(txtSplit, &QLineEdit::textEdited, this,
          edited([this](BookDocument& d) { d.txtSplit = U(txtSplit->text()); }));
  connect(cboArchive, &QComboBox::editTextChanged, this,
          edited([this](BookDocument& d) { d.cboArchive = U(cboArchive->currentText()); }));
  connect(cboEncode, &QComboBox::currentIndexChanged, this,
          edited([this](BookDocument& d) { d.cboEncode = cboEncode->currentIndex(); }));
  connect(cboArcType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_ || !doc_ || closed_) return;
    doc_->cboArcType = index;
    doc_->CboArcTypeChange();
    ShowModel();
  });
  connect(chkSplit, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_ || !doc_ || closed_) return;
    doc_->chkSplit = on ? 1 : 0;
    doc_->ChkSplitClick();
    ShowModel();
  });

  // The chain editor.
  auto chain = [this](auto run) {
    return [this, run](auto&&...) {
      if (filling_ || !doc_ || closed_) return;
      run();
      ShowModel();
    };
  };
  connect(lstRemailers, &QListWidget::currentRowChanged, this, chain([this] {
            doc_->lstRemailersIndex = lstRemailers->currentRow();
            ChainListClick(*model_);
          }));
  connect(lstRemailers, &QListWidget::itemDoubleClicked, this,
          chain([this] { ChainListDblClick(*model_); }));
  connect(lstRemailers, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!doc_ || closed_) return;
    mnuEditDirectives->setEnabled(EditDirectivesEnabled(*model_));
    mnuEditDirectives->setChecked(EditDirectivesChecked(*model_));
    mnuChain->exec(lstRemailers->viewport()->mapToGlobal(at));
  });
  connect(cboRemailer, &QComboBox::activated, this,
          chain([this] { RemailerChosen(*model_, U(cboRemailer->currentText())); }));
  connect(cboLatent, &QComboBox::editTextChanged, this,
          chain([this] { SetLatency(*model_, U(cboLatent->currentText())); }));
  for (int i = 0; i < 3; ++i) {
    connect(cmdRemailer[i], &QPushButton::clicked, this,
            chain([this, i] { CmdRemailerClick(*model_, i); }));
    connect(cmdRemEdit[i], &QPushButton::clicked, this,
            chain([this, i] { CmdRemEditClick(*model_, i); }));
  }
  cboRemailer->lineEdit()->installEventFilter(this);
  for (int i = 0; i < 2; ++i)
    connect(chkQue[i], &QPushButton::clicked, this, [this, i] { Queue(i, -1, false); });
  connect(chkQue[2], &QPushButton::toggled, this, [this](bool on) {
    if (filling_ || !doc_ || closed_) return;
    doc_->chkQue[2] = on ? 1 : 0;
    ChkQueClick(doc_, 2);
    ShowModel();
  });
  ConnectFields();
}

void frmBook::Queue(int index, int via, bool menu) {
  if (!doc_ || closed_) return;
  std::shared_ptr<BookDocument> doc = doc_;  // the run and this frame keep it
  ++running_;
  if (menu && via < 0) {
    index == 0 ? MnuQueDefClick(doc) : MnuReplayDefClick(doc);
  } else if (menu) {
    index == 0 ? MnuQueClick(doc, via) : MnuReplayClick(doc, via);
  } else {
    doc->chkQue[static_cast<std::size_t>(index)] = chkQue[index]->isChecked() ? 1 : 0;
    if (auto* buttons = St().bookwin.queueButtons)
      buttons->Run(doc, index);
    else
      ChkQueClick(doc, index);
  }
  --running_;
  if (closed_) {
    // Closed while the run pumped events: the window goes now that the run has returned.
    if (running_ == 0) deleteLater();
    return;
  }
  ShowModel();
}

void frmBook::FillCombo(QComboBox* box, const std::vector<std::string>& items,
                        const std::string& text) {
  box->clear();
  for (const auto& item : items) box->addItem(Q(item));
  SetText(box, text);
}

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

void frmBook::ShowChain() {
  const BookDocument& d = *doc_;
  lstRemailers->clear();
  for (const auto& line : d.lstRemailers) lstRemailers->addItem(Q(line));
  lstRemailers->setCurrentRow(d.lstRemailersIndex);
  const QString colours = d.mixmasterColours ? "color: white; background: rgb(128,0,128);"
                                             : "color: white; background: rgb(0,128,128);";
  for (QWidget* w : std::initializer_list<QWidget*>{cboRemailer, txtCaps, txtRemEdit, lstRemailers})
    w->setStyleSheet(colours);
  FillCombo(cboRemailer, d.cboRemailer, model_->lists.cboRemailerText);
  FillCombo(cboLatent, model_->lists.cboLatent, d.cboLatent);
  cboLatent->setVisible(d.cboLatentVisible);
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
  QFont bold = lblChains->font();
  bold.setBold(d.lblChainsBold);
  lblChains->setFont(bold);
  lblChains->setVisible(d.lblChainsVisible);
  mnuRType->setText(Q(d.mnuRTypeCaption.empty() ? "Mixmast&er" : d.mnuRTypeCaption));
  mnuRType->setEnabled(d.mnuRTypeEnabled);
  mnuRemixComp->setChecked(d.mnuRemixComp);
  mnuExpire->setChecked(d.mnuExpire);
  if (!d.mnuExpireCaption.empty()) mnuExpire->setText(Q(d.mnuExpireCaption));
}

void frmBook::ShowModel() {
  if (!doc_ || filling_) return;
  filling_ = true;
  const BookDocument& d = *doc_;
  const BookLists& l = model_->lists;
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
  rtbMessage->setVisible(!d.plainActive);
  txtMessage->setVisible(d.plainActive);
  text_->ShowText();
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
  filling_ = false;
  LayOut();
}

void frmBook::LayOut() {
  if (isMinimized()) return;
  const long w = PxToTwips(this, central_->width()), h = PxToTwips(this, central_->height());
  const long width = ClampBookWidth(w);
  const BookLayout l = ComputeBookLayout(width, ClampBookHeight(h));
  Place(tabBook, TwipRect{0, 0, l.tabBook.width, 360});
  const int tab = tabBook->currentIndex();
  for (int i = 0; i < 2; ++i) Place(fraBook[i], l.fraBook);
  fraBook[0]->setVisible(tab != 1);
  fraBook[1]->setVisible(tab == 1);
  Place(lblStat, l.lblStat);
  for (int i = 0; i < 3; ++i) Place(chkQue[i], l.chkQue[i]);
  PlaceMessagePage(l, tab);
  ShowMessagePage(tab);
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
  Place(rtbMessage, message);
  Place(txtMessage, message);
  Place(lblEncrypt, l.lblEncrypt);
  Place(cboEncrypt[0], l.cboEncrypt0);
  Place(cmdStar[0], l.cmdStar0);
  Place(lblSign, l.lblSign);
  Place(cboEncrypt[1], l.cboEncrypt1);
  Place(cmdStar[1], l.cmdStar1);
}

void frmBook::ShowMessagePage(int tab) {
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
    if (doc_) {
      lblNC->setVisible(doc_->cboNCVisible);
      cboNC->setVisible(doc_->cboNCVisible);
      lblChains->setVisible(doc_->lblChainsVisible);
      cboLatent->setVisible(doc_->cboLatentVisible);
    }
  }
  rtbMessage->setVisible(doc_ && !doc_->plainActive);
  txtMessage->setVisible(doc_ && doc_->plainActive);
}

// The hop editor over the chain list, below the list's last line.
void frmBook::PlaceHopEditor(const BookLayout& l, long width) {
  TwipRect editor = l.fraRemEdit;
  editor.top = l.fraBook.top + l.lstRemailers.Bottom() + 60;
  editor.height = std::max(600L, l.fraBook.Bottom() - editor.top - 400);
  Place(fraRemEdit, editor);
  fraRemEdit->raise();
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
  if (!isMaximized() && !isMinimized() && !isFullScreen()) normalGeometry_ = geometry();
  LayOut();
}

void frmBook::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) Activated();
  if (event->type() == QEvent::WindowStateChange)
    model_->windowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
}

void frmBook::Activated() {
  activated_ = true;
  const bool read = model_->FirstActivate();
  ShowModel();
  // A book that could not be read closes the window (after this event).
  if (!read) QTimer::singleShot(0, this, [this] { close(); });
}

void frmBook::ShowPlaced() {
  const BookPlacement p = ReadBookPlacement();
  if (p.sized)
    resize(TwipsToPx(this, static_cast<double>(p.width)),
           TwipsToPx(this, static_cast<double>(p.height)));
  MoveToStoredPlace(this, QPoint(TwipsToPx(this, static_cast<double>(p.left)),
                                 TwipsToPx(this, static_cast<double>(p.top))));
  normalGeometry_ = geometry();
  if (p.state == 2)
    showMaximized();
  else
    show();
  raise();
  activateWindow();
  // The offscreen and some desktop platforms never activate a window that is not focused:
  // the first activation still runs once the window is up.
  QTimer::singleShot(0, this, [this] {
    if (!activated_) Activated();
  });
}

BookPlacement frmBook::Placement() const {
  BookPlacement p;
  p.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  const QRect g = p.state == 0 ? geometry() : normalGeometry_;
  p.left = PxToTwips(this, g.x());
  p.top = PxToTwips(this, g.y());
  p.width = PxToTwips(this, g.width());
  p.height = PxToTwips(this, g.height());
  p.sized = true;
  return p;
}

void frmBook::closeEvent(QCloseEvent* event) {
  if (closed_) return event->accept();
  if (!model_->QueryUnload()) return event->ignore();
  closed_ = true;
  model_->Unload(Placement());
  model_->host = nullptr;
  doc_.reset();
  event->accept();
  hide();
  // A queueing run started here is still on the stack: the window goes once it returns.
  if (running_ == 0) deleteLater();
}

void frmBook::CloseWindow() {
  QTimer::singleShot(0, this, [this] { close(); });
}

void frmBook::Focus() {
  raise();
  activateWindow();
}

void frmBook::SetBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

bool frmBook::eventFilter(QObject* watched, QEvent* event) {
  if (closed_ || !doc_) return QMainWindow::eventFilter(watched, event);
  if (FieldsEvent(watched, event)) return true;
  if (watched == lblStat && event->type() == QEvent::MouseButtonPress) {
    model_->LblStatClick();
    ShowModel();
    return true;
  }
  if (watched == lblChains && event->type() == QEvent::MouseButtonPress) {
    LblChainsClick(*model_);
    ShowModel();
    return true;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (event->type() == QEvent::KeyPress && widget && widget->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == cboRemailer->lineEdit()) {
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return true;
      if (!RemailerKeyAllowed(*model_) && !key->text().isEmpty()) return true;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ChainListDblClick(*model_);
        ShowModel();
        return true;
      }
    }
    if (BookKeyDown(*model_, key->key(), Modifiers(key), tabBook->currentIndex())) {
      ShowModel();
      return true;
    }
  }
  if (event->type() == QEvent::KeyRelease && watched == cboRemailer->lineEdit()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down && !key->text().isEmpty() &&
        RemailerKeyAllowed(*model_)) {
      const QString typed = cboRemailer->currentText();
      RemailerKeyUp(*model_, U(typed));
      ShowModel();
      cboRemailer->setEditText(typed);
      cboRemailer->lineEdit()->setCursorPosition(static_cast<int>(typed.size()));
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

QtBookWindows::QtBookWindows() { InstallBookTextWindows(); }

frmBook* QtBookWindows::Open(int kind, int slot) const {
  if (kind != 0 || slot < 0 || slot > 9) return nullptr;
  return open_[static_cast<std::size_t>(slot)].data();
}

void QtBookWindows::Create(int kind, int slot) {
  if (kind != 0 || slot < 0 || slot > 9) return;
  auto* w = new frmBook(slot);
  open_[static_cast<std::size_t>(slot)] = w;
  w->ShowPlaced();
}

void QtBookWindows::Show(int kind, int slot) {
  frmBook* w = Open(kind, slot);
  if (!w) return;
  w->show();
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

void QtBookWindows::Close(int kind, int slot) {
  if (frmBook* w = Open(kind, slot)) w->close();
}

}  // namespace zvl
