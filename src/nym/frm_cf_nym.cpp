/*
 * Shows the nym accounts and their keys in a two-page dialog over the model, which holds the data.
 * User input goes through Act or straight into a model field, and Sync then copies the model back
 * into the widgets with syncing_ set, so the signals this causes are ignored. A timer serves as
 * inbox for commands from other windows and reloads the model on request. Unloaded takes the
 * window out of the shared state and empties the passphrases.
 */
#include "nym/frm_cf_nym.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "config/qt_config_dialogs.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "nym/nym_state.h"
#include "pgp/pgp_encrypt.h"

namespace zvl {

namespace {

constexpr int kInboxMs = 200;
constexpr int kAddressMax = 1024;
constexpr int kPassMax = 255;

// Returns the widget with its own type, so it can be created, named and assigned in one
// expression.
template <class T>
T* Named(T* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

QPushButton* Button(const char* caption, const QString& name) {
  auto* b = Named(new QPushButton(caption), name);
  // In a dialog Qt makes push buttons auto-default, so Enter in a text box could press one of
  // them.
  b->setAutoDefault(false);
  return b;
}

void SetList(QListWidget* list, const std::vector<std::string>& lines, int selected) {
  QStringList items;
  for (const auto& l : lines) items << Q(l);
  // The list is refilled only when a line differs, which keeps the scroll position through the
  // many calls of Sync.
  bool same = list->count() == items.size();
  for (int i = 0; same && i < items.size(); ++i) same = list->item(i)->text() == items[i];
  if (!same) {
    list->clear();
    list->addItems(items);
  }
  list->setCurrentRow(selected);
  if (selected < 0) list->clearSelection();
}

// The text is set after the items, because clearing and filling the box changes it. Text that is
// not among the items is shown as well.
void SetCombo(QComboBox* box, const std::vector<std::string>& items, const std::string& text) {
  QStringList list;
  for (const auto& i : items) list << Q(i);
  bool same = box->count() == list.size();
  for (int i = 0; same && i < list.size(); ++i) same = box->itemText(i) == list[i];
  if (!same) {
    box->clear();
    box->addItems(list);
  }
  if (box->currentText() != Q(text)) box->setEditText(Q(text));
}

void SetLine(QLineEdit* box, const std::string& text) {
  // setText moves the cursor to the end, so an unchanged text is left alone; otherwise typing in
  // the middle of the address would jump after each letter.
  if (box->text() != Q(text)) box->setText(Q(text));
}

}  // namespace

frmCfNym::frmCfNym(QWidget* parent)
    : ConfigDialog(*FindConfigDialogSpec("frmCfNym"), parent), tmrReload(St().timers) {
  // The order of the frames sets the page numbers: accounts is 0, which TabChanged and OkFirstStep
  // rely on, and keys is 1.
  BuildAccounts(AddFrame());
  BuildKeys(AddFrame());
  FinishLayout();
  // Needs the widgets of both pages, so it follows the two Build calls; the model is loaded last
  // and shown by Sync.
  Connect();
  tmrReload.SetInterval(kInboxMs);
  tmrReload.OnTick = [this] { InboxTick(); };
  // Publishes the timer in the shared state, where other windows can reach its tag; Unloaded
  // withdraws it.
  St().nym.NymRegistryCommand = &tmrReload;
  model.Load();
  Sync();
}

// Covers a window destroyed without an accepted close. After a close this is the second call,
// which finds nothing left to undo.
frmCfNym::~frmCfNym() { Unloaded(); }

void frmCfNym::BuildAccounts(QWidget* page) {
  auto* g = new QGridLayout(page);
  lstNym = Named(new QListWidget, "lstNym");
  g->addWidget(lstNym, 0, 0, 6, 1);
  const char* nymCaptions[] = {"&New", "D&elete"};
  const char* moveCaptions[] = {"&Up", "&Down"};
  auto* buttons = new QGridLayout;
  for (int i = 0; i < 2; ++i) {
    cmdNym[i] = Button(nymCaptions[i], QString("cmdNym%1").arg(i));
    cmdUpDown[i] = Button(moveCaptions[i], QString("cmdUpDown%1").arg(i));
    buttons->addWidget(cmdNym[i], 0, i);
    buttons->addWidget(cmdUpDown[i], 1, i);
  }
  g->addLayout(buttons, 6, 0);
  txtAddress = Named(new QLineEdit, "txtAccount0");
  txtAddress->setMaxLength(kAddressMax);
  cboKey[0] = Named(new QComboBox, "cboKey0");
  g->addWidget(new QLabel("Account Address:"), 0, 1);
  g->addWidget(txtAddress, 1, 1);
  g->addWidget(new QLabel("Account PGP Key:"), 2, 1);
  g->addWidget(cboKey[0], 3, 1);
  tabPass = Named(new QTabBar, "tabPass");
  tabPass->addTab("Conventional Passphrases");
  tabPass->addTab("Prior Passphrases");
  tabPass->setExpanding(false);
  g->addWidget(tabPass, 4, 1);
  // Both text boxes share one place in the grid, and the tab bar above decides which one is shown.
  setStack_ = new QStackedWidget;
  for (int i = 0; i < 2; ++i) {
    txtSets[i] = Named(new QPlainTextEdit, QString("txtAccount%1").arg(i + 1));
    txtSets[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtSets[i]->setFont(FixedBoxFont());
    txtSets[i]->setMinimumSize(420, 220);
    setStack_->addWidget(txtSets[i]);
  }
  g->addWidget(setStack_, 5, 1, 2, 1);
  g->setColumnStretch(1, 1);
  lstNym->setMaximumWidth(220);
}

void frmCfNym::BuildKeys(QWidget* page) {
  auto* g = new QGridLayout(page);
  lstKeys = Named(new QListWidget, "lstKeys");
  g->addWidget(new QLabel("(Double-click on key to test passphrase)"), 0, 0, 1, 2);
  g->addWidget(lstKeys, 1, 0, 1, 2);
  cboKey[1] = Named(new QComboBox, "cboKey1");
  g->addWidget(new QLabel("Private Key:"), 2, 0, 1, 2);
  g->addWidget(cboKey[1], 3, 0, 1, 2);
  const char* passLabels[] = {"Passphrase:", "Re-enter Passphrase [Optional]:"};
  for (int i = 0; i < 2; ++i) {
    txtPass[i] = Named(new QLineEdit, QString("txtPass%1").arg(i));
    txtPass[i]->setEchoMode(QLineEdit::Password);
    txtPass[i]->setMaxLength(kPassMax);
    g->addWidget(new QLabel(passLabels[i]), 4, i);
    g->addWidget(txtPass[i], 5, i);
  }
  const char* addCaptions[] = {"Add / Update", "Remove"};
  for (int i = 0; i < 2; ++i) {
    cmdAdd[i] = Button(addCaptions[i], QString("cmdAdd%1").arg(i));
    g->addWidget(cmdAdd[i], 6, i);
  }
  // Sets up both key boxes, including the one made by BuildAccounts, which therefore has to run
  // first. NoInsert keeps typed text from becoming a list entry on Enter.
  for (QComboBox* box : cboKey) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
  }
}

// The way for input that can change other fields: the step alters the model and Sync shows the
// result. A signal raised by Sync itself ends at the first line, which prevents an endless loop.
void frmCfNym::Act(const std::function<void()>& step) {
  if (syncing_) return;
  step();
  Sync();
}

void frmCfNym::Connect() {
  NymAccounts& m = model;
  connect(lstNym, &QListWidget::currentRowChanged, this, [this, &m](int row) {
    Act([&] {
      // A row that is already the model's current account is not selected again.
      if (row != m.lstNymTag) m.SelectAccount(row);
    });
  });
  connect(txtAddress, &QLineEdit::textEdited, this,
          [this, &m](const QString& t) { Act([&] { m.AddressTyped(U(t)); }); });
  for (int i = 0; i < 2; ++i)
    connect(txtSets[i], &QPlainTextEdit::textChanged, this, [this, &m, i] {
      // Goes straight to the model without Sync, as no other field depends on it. The index is
      // shifted by one because txtAccount[0] is the address.
      if (!syncing_) m.txtAccount[i + 1] = CellText(txtSets[i]->toPlainText());
    });
  connect(cboKey[0], &QComboBox::currentTextChanged, this, [this, &m](const QString& t) {
    if (!syncing_) m.cboKey0 = U(t);
  });
  connect(cboKey[1], &QComboBox::currentTextChanged, this,
          [this, &m](const QString& t) { Act([&] { m.KeyBoxChanged(U(t)); }); });
  for (int i = 0; i < 2; ++i)
    connect(txtPass[i], &QLineEdit::textEdited, this, [this, &m, i](const QString& t) {
      if (!syncing_) m.txtPass[i] = U(t);
    });
  connect(cmdNym[0], &QPushButton::clicked, this, [this, &m] {
    Act([&] { m.New(); });
    // Set after Act, when the fields already show the new account.
    txtAddress->setFocus();
  });
  connect(cmdNym[1], &QPushButton::clicked, this, [this, &m] { Act([&] { m.Delete(); }); });
  for (int i = 0; i < 2; ++i)
    connect(cmdUpDown[i], &QPushButton::clicked, this,
            [this, &m, i] { Act([&] { m.Move(i == 0); }); });
  connect(tabPass, &QTabBar::currentChanged, this, [this](int tab) {
    if (tab < 0) return;
    setStack_->setCurrentIndex(tab);
    txtSets[tab]->setFocus();
  });
  connect(lstKeys, &QListWidget::itemClicked, this, [this, &m](QListWidgetItem* item) {
    Act([&] { m.ShowKey(lstKeys->row(item)); });
    txtPass[0]->setFocus();
  });
  connect(lstKeys, &QListWidget::itemDoubleClicked, this,
          [this, &m](QListWidgetItem* item) { Act([&] { m.TestKey(lstKeys->row(item)); }); });
  connect(cmdAdd[0], &QPushButton::clicked, this, [this, &m] {
    lstNym->setFocus();
    Act([&] { m.AddUpdate(); });
  });
  connect(cmdAdd[1], &QPushButton::clicked, this, [this, &m] {
    lstNym->setFocus();
    Act([&] { m.Remove(); });
  });
}

void frmCfNym::Sync() {
  // Filling the widgets raises their change signals, and while the flag is set the handlers do not
  // write half-copied values back into the model.
  syncing_ = true;
  SetList(lstNym, model.lstNym, model.lstNymIndex);
  SetLine(txtAddress, model.txtAccount[0]);
  for (int i = 0; i < 2; ++i)
    if (CellText(txtSets[i]->toPlainText()) != model.txtAccount[i + 1])
      txtSets[i]->setPlainText(BoxText(model.txtAccount[i + 1]));
  SetCombo(cboKey[0], model.keyList0, model.cboKey0);
  SetCombo(cboKey[1], model.keyList1, model.cboKey1);
  SetList(lstKeys, model.lstKeys, model.lstKeysIndex);
  for (int i = 0; i < 2; ++i) SetLine(txtPass[i], model.txtPass[i]);
  syncing_ = false;
}

void frmCfNym::TabChanged(int from, int to) {
  // Edits on the accounts page are stored before the page is left, so the keys page works with the
  // current account data.
  if (from == 0) model.StoreAccountEdits();
  ConfigDialog::TabChanged(from, to);
}

bool frmCfNym::OkFirstStep() {
  // OK can be pressed with the accounts page still on top, when no tab change has stored its
  // edits.
  if (TabOnTop() == 0) model.StoreAccountEdits();
  return true;
}

bool frmCfNym::ApplyControls() {
  model.WriteRegistry();
  Sync();
  return true;
}

void frmCfNym::AfterFailedCheck() {
  model.Load();
  Sync();
}

void frmCfNym::InboxTick() {
  // Works as a one-shot: it stays off until someone leaves a command and starts it again.
  tmrReload.SetEnabled(false);
  std::string command;
  // The swap takes all waiting commands and empties the tag in one step, so none is carried out
  // twice.
  command.swap(tmrReload.Tag);
  if (Frame().State() == ConfigFrame::Phase::Closed) return;
  // An OK that waits for a busy section would write over the update just made: it is given up.
  if (Frame().busy.Waiting()) {
    close();
    return;
  }
  // Commands are single letters gathered in one text, and only "P" matters here: "NP" reloads, "N"
  // does nothing.
  if (command.find('P') == std::string::npos) return;
  // The key boxes are emptied first, so an old choice is not carried into the reloaded lists.
  model.cboKey0.clear();
  model.cboKey1.clear();
  model.Load();
  Sync();
}

// True means the key is swallowed. Up and Down never change the choice. Without the PGP program
// the box is pick-only: Backspace empties it whole and printable characters are refused, while
// keys without text, such as Tab's neighbours Left and Right, pass.
bool FilterKeyBoxKey(QComboBox* box, QKeyEvent* key) {
  if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return true;
  if (UsesPgpProgram()) return false;
  if (key->key() == Qt::Key_Backspace) {
    box->setEditText("");
    return true;
  }
  return !key->text().isEmpty() && key->text().at(0).isPrint();
}

bool frmCfNym::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress)
    for (QComboBox* box : cboKey)
      if (box && (watched == box || watched == box->lineEdit()) &&
          FilterKeyBoxKey(box, static_cast<QKeyEvent*>(event)))
        return true;
  return ConfigDialog::eventFilter(watched, event);
}

void frmCfNym::closeEvent(QCloseEvent* event) {
  ConfigDialog::closeEvent(event);
  // The base class can refuse the close; the state is released only when the window really goes.
  if (event->isAccepted()) Unloaded();
}

void frmCfNym::Unloaded() {
  tmrReload.SetEnabled(false);
  auto& nym = St().nym;
  nym.NymConfigOpen = false;
  // Withdrawn only while it still points to this window's timer, so a registration made by another
  // window survives.
  if (nym.NymRegistryCommand == &tmrReload) nym.NymRegistryCommand = nullptr;
  model.Clear();
  for (int i = 0; i < 2; ++i) {
    // Overwritten before clear(), which by itself only sets the length to zero and can leave the
    // characters in memory.
    OverwriteSecret(model.txtPass[i]);
    model.txtPass[i].clear();
    if (txtPass[i]) txtPass[i]->clear();
  }
}

ConfigDialog* OpenNymAccountsWindow(int tab, const std::string& tag, QWidget* parent) {
  return OpenConfigDialog("frmCfNym", tab, tag, parent, [](QWidget* p) { return new frmCfNym(p); });
}

}  // namespace zvl
