// frmBook's menus: File, Message, Remailers, Options, Help and the chain list's pop-up menu;
// the text items come from BookTextTools and the header field items from frm_book_fields.cpp.
#include "bookwin/frm_book.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include "book/book_commands.h"
#include "book/queue_book.h"
#include "bookwin/chain_editor.h"
#include "bookwin/frm_book_text.h"
#include "core/language.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_menu.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

// The Message menu's pointer is kept because BuildOptionsMenu later adds header field items to it
// as well as to Options. addMenu appends to the bar, so the order of these calls is the order the
// user sees. text_ has to exist before this runs.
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
  // The manuals open at the page of the tab shown when the item is chosen.
  const std::function<std::string()> anchor = [this] {
    return BookHelpAnchor(tabBook->currentIndex());
  };
  AddHelpMenu(bar, this, anchor, "");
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
    // The init-capture gives each action its own copy of the index. A structured binding can't be
    // named in a plain capture before C++20, and the local array is gone by the time an item is
    // chosen.
    QAction* a = file->addAction(tr(caption), this, [this, index = index] {
      // Checked when the item is chosen, since doc_ and closed_ may have changed after the menus
      // were built. ShowModel follows the command because it may have altered the document.
      if (!doc_ || closed_) return;
      MnuDiskClick(*doc_, index);
      ShowModel();
    });
    // These two items bind their keys here. In the other captions the text after the tab is drawn
    // by Qt in the shortcut column and binds no key.
    if (index == disk::NameAs) a->setShortcut(Qt::SHIFT | Qt::Key_F5);
    if (index == disk::AutoName) a->setShortcut(Qt::SHIFT | Qt::Key_F6);
  }
}

// Each submenu gets one default item and 16 profile items. The profile items start with empty
// captions; ShowProfileMenus fills in their text, mark, enabled state and visibility from the
// model's lists. Queue takes 0 for Queue Via or 1 for Replay Via, then the profile's index, with
// -1 for the default.
void frmBook::BuildMessageMenu(QMenu* message) {
  mnuQueVia = message->addMenu(tr("&Queue Via"));
  mnuReplayVia = message->addMenu(tr("&Replay Via"));
  mnuQueDef = mnuQueVia->addAction(tr("Default SMTP"), this, [this] { Queue(0, -1, true); });
  mnuReplayDef = mnuReplayVia->addAction(tr("Default SMTP"), this, [this] { Queue(1, -1, true); });
  mnuQueVia->addSeparator();
  mnuReplayVia->addSeparator();
  // ShowProfileMenus runs over the same 16 slots, so the two loops must change together.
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
  // The shortcut belongs to the action and not to its caption, so ShowChain can replace the text
  // without losing Ctrl+M.
  mnuRType->setShortcut(Qt::CTRL | Qt::Key_M);
  remailers->addAction(tr("Show &AUTO"), this, [this] { MnuShowAutoClick(*model_); });
  remailers->addSeparator();
  remailers->addAction(tr("&Refresh Stats"), this, [this] {
    // The status text is set and shown before the web command starts. Without a document only the
    // command runs.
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
      // Runs only when the first option is on after the click; turning it off, or choosing the
      // second item, skips the refresh.
      if (i == 0 && doc_->mnuOption[0]) doc_->RefreshBookState();
      ShowModel();
    });
    // Qt flips a checkable item's mark by itself on a click. ShowModel then sets it from the
    // document's mnuOption, so the document has the last word.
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

// The pop-up menu of the chain list.
void frmBook::BuildChainPopup() {
  // The window is the menu's parent and deletes it with itself.
  mnuChain = new QMenu(this);
  mnuChain->addAction(tr("&Add AUTO"), this, [this] {
    // The number selects the command inside MnuRemEditClick. ShowModel then rebuilds the chain
    // list from the document and puts its current row back.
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

}  // namespace zvl
