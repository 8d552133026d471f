/*
 * Builds the statistics browser window and turns menus, buttons, keys and link clicks into page
 * loads. Typed addresses, bookmarks, help pages and the Back, Forward and statistics buttons go
 * through SendToLoadInbox, which posts them to the installed browser or, if that declines, calls
 * NavigateTo; a clicked link calls NavigateTo directly. NavigateTo stops a running load before the
 * fetch engine starts the next one. The enabled state of cboURL doubles as the mark that the user
 * may act, and a count of running jobs holds back menu keys, pending commands and closing.
 * LoadWindow must follow construction, since it sets the controls made there.
 */
#include "stats/frm_web.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <iterator>

#include "core/language.h"
#include "core/message_box.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_menu.h"
#include "core/qt_window_place.h"
#include "core/shutdown.h"
#include "core/state.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "pgp/key_choice.h"
#include "platform/printer.h"
#include "stats/browser_rules.h"
#include "stats/colour_map.h"
#include "stats/qt_colours.h"

namespace zvl {

namespace {

// The fixed addresses of the "&Software" menu: the project's own help pages.
const char* const kSoftwarePages[] = {"ZVLH-en.htm", "ZVLB-en.htm", "ZVLT-en.htm", "ZVLR-en.htm"};
// Paired by index with kSoftwarePages. The menu loop counts to four, so both arrays need four
// entries in the same order.
const char* const kSoftwareCaptions[] = {"Zorvel &Manual", "Zorvel &Beginner's Guide",
                                         "Zorvel &Troubleshooting", "Zorvel &Remailer Reference"};

// The keys of the window's menus and buttons: Ctrl+E, F, I, P, R, T; Alt+Backspace and the
// arrows.
bool IsMenuKey(int key, Qt::KeyboardModifiers held) {
  // The modifiers must match exactly: Ctrl+R is a menu key, Ctrl+Shift+R is not. HandleKey strips
  // the other modifier flags before it asks.
  static const int ctrl[] = {Qt::Key_E, Qt::Key_F, Qt::Key_I, Qt::Key_P, Qt::Key_R, Qt::Key_T};
  static const int alt[] = {Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down};
  if (held == Qt::ControlModifier)
    return std::find(std::begin(ctrl), std::end(ctrl), key) != std::end(ctrl);
  if (held == Qt::AltModifier)
    return std::find(std::begin(alt), std::end(alt), key) != std::end(alt);
  return false;
}

// "Courier New" where the system has it, else its fixed-pitch font, in `points`.
QFont FixedFont(double points) {
  // QFontInfo describes the font the system really picked, so a proportional substitute for a
  // missing Courier New is noticed here and replaced.
  QFont font("Courier New");
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(points);
  return font;
}

}  // namespace

frmWeb::frmWeb(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Stats Browser");
  // Closing only hides the window. The object, its engine and its controls live on until the owner
  // deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Controls and menus must exist before the loop below, which reaches only children already made.
  // The search goes down through all levels, so the line edit inside the URL box gets the filter
  // as well.
  BuildControls();
  BuildMenus();
  // The window's keys work whichever part of it has the focus (the page view takes Alt+Left
  // and Alt+Right for itself otherwise).
  for (QWidget* child : findChildren<QWidget*>())
    if (!qobject_cast<QMenu*>(child) && !qobject_cast<QMenuBar*>(child))
      child->installEventFilter(this);
  web = std::make_unique<QtWebClient>(WebClient1);
  // The order matters: the finger client keeps a reference to the socket, and the engine is handed
  // the web client, this window and the finger client.
  socket = std::make_unique<QtFingerSocket>();
  finger = std::make_unique<FingerClient>(*socket, *this);
  engine = std::make_unique<FetchEngine>(*web, *this, *finger);
  // The clicked URL is not used. LinkActivated works from linkUnderMouse, which the highlighted
  // signal connected below keeps current.
  connect(WebClient1, &QTextBrowser::anchorClicked, this, [this](const QUrl&) { LinkActivated(); });
  connect(WebClient1, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
          [this](const QUrl& url) {
            // Qt sends an empty URL when the mouse leaves a link, and that clears the stored one.
            linkUnderMouse = url.isEmpty() ? std::string() : U(url.toString());
            MouseOverView();
          });
}

frmWeb::~frmWeb() {
  // The engine goes before the finger client it was given, and the finger client before the socket
  // it refers to. The child widgets are still alive here; the base class destroys them afterwards.
  engine.reset();
  finger.reset();
}

// Creates the controls without giving them places; resizeEvent lays them out.
void frmWeb::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  WebClient1 = new PageView(central);
  WebClient1->setObjectName("WebClient1");
  txtFinger = new QPlainTextEdit(central);
  txtFinger->setObjectName("txtFinger");
  txtFinger->setReadOnly(true);
  txtFinger->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtFinger->hide();
  lblURL = new QLabel("URL:", central);
  cboURL = new QComboBox(central);
  cboURL->setObjectName("cboURL");
  cboURL->setEditable(true);
  // Text the user types never becomes a row of its own. The handler below uses the row number as
  // an index into Bookmarks, so extra rows would shift it.
  cboURL->setInsertPolicy(QComboBox::NoInsert);
  const char* captions[] = {"<", ">", "S"};
  const char* tips[] = {"Back", "Forward", "Statistics page"};
  for (int i = 0; i < 3; ++i) {
    cmdNext[static_cast<std::size_t>(i)] = new QPushButton(captions[i], central);
    cmdNext[static_cast<std::size_t>(i)]->setToolTip(tips[i]);
    connect(cmdNext[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
            [this, i] { NextClicked(i); });
  }
  cmdCancel = new QPushButton("X", central);
  cmdCancel->setToolTip("Stop");
  connect(cmdCancel, &QPushButton::clicked, this, [this] { engine->Stop(); });
  barProgress = new QProgressBar(central);
  barProgress->setTextVisible(false);
  barProgress->hide();
  statusBar()->setSizeGripEnabled(true);
  connect(cboURL, qOverload<int>(&QComboBox::activated), this, [this](int row) {
    // Guards the index into Bookmarks: rows 0 to 200 are accepted, and -1 (no selection) is
    // ignored.
    if (row < 0 || row > 200) return;
    std::string address = St().Bookmarks[static_cast<std::size_t>(row)][1];
    // Deselecting empties the edit field, so it has to come before the bookmark's address is put
    // there in place of its title.
    cboURL->setCurrentIndex(-1);
    cboURL->setEditText(Q(address));
    SendToLoadInbox(address);
  });
  // Without tracking, Qt reports mouse moves only while a button is held, and mouseMoveEvent could
  // not restore the status text.
  setMouseTracking(true);
  central->setMouseTracking(true);
}

// The key names after the tabs are only displayed and register no shortcut. HandleKey does the
// work, so a key changed here must be changed there and in IsMenuKey too.
void frmWeb::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  connect(file->addAction("Add &Bookmark"), &QAction::triggered, this, [this] { AddBookmark(); });
  connect(file->addAction("&Print\tCtrl+P"), &QAction::triggered, this, [this] { Print(); });
  connect(file->addAction("&Stop Loading  [Esc]"), &QAction::triggered, this,
          [this] { engine->Stop(); });
  connect(file->addAction("&Reload\tCtrl+R"), &QAction::triggered, this, [this] { Reload(); });
  connect(file->addAction("Re&fresh"), &QAction::triggered, this, [this] { web->Refresh(); });
  connect(file->addAction("R&eset"), &QAction::triggered, this, [this] { web->WebReset(); });
  file->addSeparator();
  connect(file->addAction("E&xit"), &QAction::triggered, this, [this] { close(); });

  QMenu* software = menuBar()->addMenu("&Software");
  software->setObjectName("mnuSoftware");
  for (int i = 0; i < 4; ++i) {
    if (i == 1) software->addSeparator();
    connect(software->addAction(kSoftwareCaptions[i]), &QAction::triggered, this,
            [this, i] { SendToLoadInbox((St().AppDir / kSoftwarePages[i]).string()); });
  }

  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  connect(tools->addAction("&Show Stats\tCtrl+T"), &QAction::triggered, this,
          [this] { NextClicked(2); });
  connect(tools->addAction("&Refresh Stats\tCtrl+E"), &QAction::triggered, this,
          [this] { RefreshClicked(); });
  const char* keys[] = {"Get &CPunk Keys", "Get &Mix Keys"};
  for (int i = 0; i < 2; ++i)
    connect(tools->addAction(keys[i]), &QAction::triggered, this,
            [this, i] { UpdateKeysClicked(i); });
  tools->addSeparator();
  connect(tools->addAction("&View PGP Keyring"), &QAction::triggered, this,
          [] { ChooseKey(Lang(LangId::PgpKeyRing), ""); });
  connect(tools->addAction("View Mi&x Keyring"), &QAction::triggered, this,
          [] { ShowConfigDialog(3, 3); });
  tools->addSeparator();
  connect(tools->addAction("&Finger\tCtrl+F"), &QAction::triggered, this, [this] { ShowFinger(); });

  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("mnuOptions");
  const char* autos[] = {"&Auto-Load Images\tCtrl+I", "Auto Re&direction"};
  for (int i = 0; i < 2; ++i) {
    mnuAuto[static_cast<std::size_t>(i)] = options->addAction(autos[i]);
    mnuAuto[static_cast<std::size_t>(i)]->setCheckable(true);
    // The triggered signal comes from the user's choice only, not from setChecked. LoadWindow can
    // therefore set the marks without storing them again, while HandleKey has to call ToggleAuto
    // itself.
    connect(mnuAuto[static_cast<std::size_t>(i)], &QAction::triggered, this,
            [this, i] { ToggleAuto(i); });
  }
  options->addSeparator();
  const char* proxies[] = {"Proxy Visits Via &A", "Proxy Visits Via &B", "Proxy Stats Retrieval"};
  for (int i = 0; i < 3; ++i) {
    mnuProxy[static_cast<std::size_t>(i)] = options->addAction(proxies[i]);
    mnuProxy[static_cast<std::size_t>(i)]->setCheckable(true);
    connect(mnuProxy[static_cast<std::size_t>(i)], &QAction::triggered, this,
            [this, i] { ToggleProxy(i); });
  }
  options->addSeparator();
  connect(options->addAction("&Configuration...\tF7"), &QAction::triggered, this,
          [] { ShowConfigDialog(4, 0); });

  AddWindowMenu(menuBar(), this);

  AddHelpMenu(menuBar(), this, "#Stats", "2")->setObjectName("mnuHelp");
}

void frmWeb::LoadWindow() {
  auto& st = St();
  st.WebWindowLoaded = true;
  // Stays set while the pending command below runs, and is cleared only after it has returned.
  st.StatsBusy = true;
  PlaceFromSettings();
  for (int i = 0; i < 2; ++i) mnuAuto[static_cast<std::size_t>(i)]->setChecked(AutoMark(i));
  ProxyMarks marks = StoredProxyMarks();
  mnuProxy[0]->setChecked(marks.viaA);
  mnuProxy[1]->setChecked(marks.viaB);
  mnuProxy[2]->setChecked(marks.stats);
  ColourUrlLabel();
  // The colours, cache settings and fonts have to be in place before the pending command, which
  // may already load pages.
  ApplyBrowserSettings("");
  if (!st.PendingWebCommand.empty()) RunPendingCommand(st.stats.jobs);
  st.StatsBusy = false;
}

void frmWeb::ColourUrlLabel() {
  QPalette palette = lblURL->palette();
  // Red warns that page visits go through a proxy, A or B. The mark for statistics retrieval alone
  // leaves the label in its normal colour.
  palette.setColor(QPalette::WindowText,
                   mnuProxy[0]->isChecked() || mnuProxy[1]->isChecked()
                       ? QColor(Qt::red)
                       : ColourFromNumber(kButtonTextColour, QApplication::palette()));
  lblURL->setPalette(palette);
}

// An empty `what` applies everything; "CacheSize" or "Fonts" limits the last two steps to that
// one. The bookmark list, the colours and the cache folder are applied again on every call.
void frmWeb::ApplyBrowserSettings(const std::string& what) {
  auto& cnf = St().Cnf;
  // Clearing and refilling the list would lose what the user has typed, so the text is kept here
  // and put back afterwards.
  QString text = cboURL->currentText();
  cboURL->clear();
  for (const auto& title : BookmarkTitles()) cboURL->addItem(Q(title));
  cboURL->setCurrentIndex(-1);
  cboURL->setEditText(text);
  // A colour not set yet shows the system's text and window colours and blue links.
  auto colour = [](const std::string& setting, long unset) {
    return Trim(setting).empty() ? unset : ColourNumberOf(setting);
  };
  // Colour numbers hold blue in the high byte, so 0xFF0000 is blue and not red.
  web->SetColours(colour(cnf[CnfSec::Stats][CnfStats::WebTextColour], kWindowTextColour),
                  colour(cnf[CnfSec::Stats][CnfStats::WebBackColour], kWindowColour),
                  colour(cnf[CnfSec::Stats][CnfStats::WebLinkColour], 0xFF0000));
  web->WebCacheFolder(StripTrailingBackslash(cnf[3][19]));
  if (what.empty() || what == "CacheSize") web->WebCacheSize(CacheSizeFor(cnf[3][10]));
  if (what.empty() || what == "Fonts") {
    // The setting is an offset from 8 points: a stored 2 gives a 10 point font.
    double points = SafeVal(cnf[0][5]) + 8;
    cboURL->setFont(FixedFont(points));
    txtFinger->setFont(FixedFont(points));
  }
}

void frmWeb::SendToLoadInbox(const std::string& request) {
  // Without an installed browser (a window on its own) there is no inbox: show it at once.
  if (!St().statsBrowser->PostRequest(request)) NavigateTo(request);
}

// Loads an address at once and returns when the engine has finished with it. A blank address is
// ignored, and the box keeps its text.
void frmWeb::NavigateTo(const std::string& address) {
  if (Trim(address).empty()) return;
  cboURL->setEditText(Q(address));
  // State 1 counts as idle. In any other state, or while a fetch is busy, the old load is stopped
  // before the next begins.
  if (web->WebState() != 1 || engine->FetchBusy()) engine->Stop();
  // The menu marks are handed over anew on each load, so the images that Abort switches off come
  // back with the next navigation if the mark is set.
  web->WebAutoImages(mnuAuto[0]->isChecked());
  web->WebAutoRedirect(mnuAuto[1]->isChecked());
  // A separate copy goes to the engine, because the box and the error message show whatever
  // address it leaves there.
  std::string loaded = address, error;
  std::string file = engine->LoadDocument(loaded, true, false, error);
  if (!St().stats.WebCancel && file.empty()) {
    MsgBox(Lang(LangId::UnableToLoad) + " " + loaded + "\r\n" + error, mb::OKOnly | mb::Critical,
           Lang(LangId::Error));
    return;
  }
  // An empty path gets this far only when the load was cancelled: no message appears, and the box
  // keeps the requested address.
  if (file.empty()) return;
  cboURL->setEditText(Q(loaded));
  cboURL->lineEdit()->end(false);
}

std::string frmWeb::AbsoluteLinkAddress() const {
  // Without a link the result is empty. Otherwise a relative link is resolved against the page
  // that is current in the history.
  if (linkUnderMouse.empty()) return {};
  return ResolveLink(linkUnderMouse, engine->history.Current());
}

void frmWeb::LinkActivated() {
  // The address has to be worked out before AddToHistory, since it depends on the current history
  // entry.
  std::string address = AbsoluteLinkAddress();
  if (address.empty()) return;
  // NavigateTo says nothing about a failed load while WebCancel is set, so a mark left by an
  // earlier Abort is cleared first.
  St().stats.WebCancel = false;
  cboURL->setEditText(Q(address));
  engine->AddToHistory(address);
  NavigateTo(address);
}

void frmWeb::NextClicked(int index) {
  if (WebClient1->isVisible()) WebClient1->setFocus();
  // A negative HistoryPos means that the history has no current page. The statistics page button
  // does nothing then either, although it does not use the history.
  if (engine->FetchBusy() || engine->history.HistoryPos < 0) return;
  std::string address = index == 0   ? engine->history.Back()
                        : index == 1 ? engine->history.Forward()
                                     : StatsPagePath();
  if (!address.empty()) SendToLoadInbox(address);
}

void frmWeb::AddBookmark() {
  Ui* ui = St().ui;
  if (!ui) return;
  std::string address = Trim(U(cboURL->currentText()));
  // Only an empty URL box leads to the address question. Cancelling it, or leaving the address
  // blank, ends the command with nothing stored; the same goes for the title.
  if (address.empty()) {
    address = "http://";
    if (!ui->InputBox(Lang(LangId::Address) + ":", Lang(LangId::AddBookmark), address) ||
        Trim(address).empty())
      return;
  }
  std::string title;
  if (!ui->InputBox(Lang(LangId::Title) + ":", Lang(LangId::AddBookmark), title) || title.empty())
    return;
  if (StoreBookmark(title, address)) RunCheckSettings("Stats", false, false);
}

void frmWeb::ToggleProxy(int index) {
  // For example, when the user ticks the first item, its mark already reads true. It is turned
  // back to false, and zvl::ToggleProxy then makes the change from there.
  ProxyMarks marks = Proxies();
  // The menu item has toggled its own mark already: the rule toggles from the mark before.
  bool* mark = index == 0 ? &marks.viaA : index == 1 ? &marks.viaB : &marks.stats;
  *mark = !*mark;
  // The qualifier is needed because the plain name would find this member function.
  if (zvl::ToggleProxy(marks, index)) web->WebReset();
  // All three marks are written back, so the menu also shows what the rule did to the other two.
  mnuProxy[0]->setChecked(marks.viaA);
  mnuProxy[1]->setChecked(marks.viaB);
  mnuProxy[2]->setChecked(marks.stats);
  ColourUrlLabel();
}

void frmWeb::ToggleAuto(int index) {
  // The redirection setting lies directly after the image setting in PData, so index 1 reaches it.
  // The web client learns of the change at the next NavigateTo.
  St().PData[PD::WebAutoLoadImages + static_cast<std::size_t>(index)] =
      mnuAuto[static_cast<std::size_t>(index)]->isChecked() ? "True" : "False";
}

void frmWeb::Reload() {
  // The cache size goes to 0 and is then set back from the settings. ApplyBrowserSettings
  // preserves the text of the box, so the address read afterwards is still the one shown.
  web->WebCacheSize(0);
  ApplyBrowserSettings("CacheSize");
  SendToLoadInbox(U(cboURL->currentText()));
}

void frmWeb::ShowFinger() {
  // Only the prefix is entered here. The user completes it, and Enter sends it the same way as any
  // other address.
  cboURL->setEditText("finger: ");
  cboURL->setFocus();
  cboURL->lineEdit()->end(false);
}

void frmWeb::Print() {
  Printer* printer = St().stats.printer;
  if (!printer) return;
  const std::string title = U(cboURL->currentText());
  std::string ignored;         // printing ignores errors
  if (!txtFinger->isHidden())  // the finger answer is shown (also in a window not on screen)
    printer->PrintText("\r\n" + U(txtFinger->toPlainText()), title, &ignored);
  else
    printer->PrintHtml(U(WebClient1->toHtml()), title, &ignored);
}

bool frmWeb::UserMayStartJob() const {
  // Between the two key updates a refresh offers, the browser is enabled for a moment: the
  // job counter, not the controls, tells that a job is still running.
  return !JobRunning() && cboURL->isEnabled() && St().stats.jobs;
}

void frmWeb::RefreshClicked() {
  if (UserMayStartJob()) St().stats.jobs->RefreshStats();
}

void frmWeb::UpdateKeysClicked(int index) {
  if (UserMayStartJob()) St().stats.jobs->UpdateKeys(index);
}

void frmWeb::JobEnded() {
  // Scopes can be nested, and only the end of the last one goes on.
  if (--jobs_ > 0) return;
  // Closing takes precedence over a waiting command, which Unload discards. With the count at 0,
  // closeEvent now takes its normal course.
  if (closeWhenDone_) {
    close();
    return;
  }
  // A command sent while the job ran: its turn now, after the job has unwound.
  if (!St().PendingWebCommand.empty())
    QTimer::singleShot(0, this, [this] {
      // Another job may have started before the timer fires. The command then stays pending until
      // that job ends.
      if (!JobRunning()) RunPendingCommand(St().stats.jobs);
    });
}

void frmWeb::Abort() {
  web->WebStop();
  web->WebAutoImages(false);
  St().stats.WebCancel = true;
  statusBar()->clearMessage();
  // Otherwise the next mouse move would bring the old text back to the status bar.
  savedStatus_.clear();
  SetBusyPointer(false);
}

void frmWeb::SetStatusText(const std::string& text) {
  if (text.empty())
    statusBar()->clearMessage();
  else
    statusBar()->showMessage(Q(text));
}

std::string frmWeb::StatusText() const { return U(statusBar()->currentMessage()); }

void frmWeb::ShowFingerText(const std::string& text) {
  txtFinger->clear();
  txtFinger->setPlainText(Q(ReplaceAll(text, "\r\n", "\n")));
  txtFinger->show();
  // The finger text covers the same rectangle as the page view, so it must be brought to the front
  // to be seen.
  txtFinger->raise();
}

void frmWeb::EnableControls(bool enabled) {
  // The Stop button is left out and so stays usable during a fetch. Disabling cboURL also makes
  // Interactive() false and blocks the menu keys and new jobs.
  for (QWidget* w : std::initializer_list<QWidget*>{WebClient1, cmdNext[0], cmdNext[1], cmdNext[2],
                                                    cboURL, lblURL})
    w->setEnabled(enabled);
  for (QAction* menu : menuBar()->actions())
    if (menu->text() != "&Window") menu->setEnabled(enabled);
}

void frmWeb::SetBusyPointer(bool busy) {
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

ProxyMarks frmWeb::Proxies() const {
  return ProxyMarks{mnuProxy[0]->isChecked(), mnuProxy[1]->isChecked(), mnuProxy[2]->isChecked()};
}

void frmWeb::MouseOverView() {
  // While the controls are disabled, the view's pointer is left as it is.
  if (cboURL->isEnabled()) {
    // Nothing is loading: the normal pointer returns and the saved text is forgotten. Otherwise
    // the view shows the wait pointer and the text is kept.
    if (web->WebState() == 1 || St().stats.WebCancel) {
      WebClient1->viewport()->unsetCursor();
      savedStatus_.clear();
    } else {
      WebClient1->viewport()->setCursor(Qt::WaitCursor);
    }
  }
  // Without a current page, a relative link has nothing to be resolved against, so the saved text
  // is shown instead.
  if (linkUnderMouse.empty() || engine->history.HistoryPos < 0)
    SetStatusText(savedStatus_);
  else
    SetStatusText(AbsoluteLinkAddress());
}

void frmWeb::FocusStop() {
  if (cmdCancel->isEnabled() && cmdCancel->isVisible()) cmdCancel->setFocus();
}

bool frmWeb::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The window's keys come before the focused control's own, and returning true keeps the event
    // from that control. The URL box's keys are tried only when the box or its line edit received
    // the event.
    if (HandleKey(key->key(), key->modifiers())) return true;
    if ((watched == cboURL || watched == cboURL->lineEdit()) && HandleUrlKey(key)) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool frmWeb::HandleUrlKey(QKeyEvent* key) {
  // Plain arrow and page keys are swallowed, while with Shift they still reach the box.
  bool shift = key->modifiers() & Qt::ShiftModifier;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: SendToLoadInbox(U(cboURL->currentText())); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return !shift;  // the list is not stepped through by keys
    default: return false;
  }
}

// Returns true when the key is used up, which includes keys that are deliberately blocked.
bool frmWeb::HandleKey(int key, Qt::KeyboardModifiers mods) {
  int shift = (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ? 1 : 0;
  if (HandleWindowFunctionKey(key, shift)) return true;
  // Other flags, such as the one for the keypad, are dropped, since the comparisons below need
  // exact equality.
  auto held = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // While a job runs, the keys of the disabled menus and buttons do nothing.
  if ((JobRunning() || !cboURL->isEnabled()) && IsMenuKey(key, held)) return true;
  // Escape is not among the keys blocked above, so a running job can still be stopped from the
  // keyboard.
  if (held == Qt::NoModifier) {
    if (key == Qt::Key_F1) return ShowHelp(0, "#Stats", "2"), true;
    if (key == Qt::Key_F7) return ShowConfigDialog(4, 0), true;
    if (key == Qt::Key_Escape) return engine->Stop(), true;
  } else if (held == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_E: RefreshClicked(); return true;
      case Qt::Key_F: ShowFinger(); return true;
      case Qt::Key_I:
        // The mark is flipped first because ToggleAuto stores the state it finds, and setChecked
        // does not trigger it.
        mnuAuto[0]->setChecked(!mnuAuto[0]->isChecked());
        ToggleAuto(0);
        return true;
      case Qt::Key_P: Print(); return true;
      case Qt::Key_R: Reload(); return true;
      case Qt::Key_T: NextClicked(2); return true;
      default: break;
    }
  } else if (held == Qt::AltModifier) {
    switch (key) {
      case Qt::Key_Backspace:
      case Qt::Key_Left: NextClicked(0); return true;
      case Qt::Key_Right: NextClicked(1); return true;
      case Qt::Key_Down: NextClicked(2); return true;
      default: break;
    }
  }
  return false;
}

void frmWeb::keyPressEvent(QKeyEvent* event) {
  if (HandleKey(event->key(), event->modifiers())) return event->accept();
  QMainWindow::keyPressEvent(event);
}

void frmWeb::changeEvent(QEvent* event) {
  // A command that arrived while the window was in the background starts once the window becomes
  // active. During a job it is left to JobEnded.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !JobRunning() &&
      !St().PendingWebCommand.empty())
    RunPendingCommand(St().stats.jobs);
  QMainWindow::changeEvent(event);
}

void frmWeb::mouseMoveEvent(QMouseEvent* event) {
  // The mouse is over the window outside the page view, so a link address still in the status bar
  // gives way to the saved text.
  SetStatusText(savedStatus_);
  QMainWindow::mouseMoveEvent(event);
}

void frmWeb::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isMinimized()) return;
  QWidget* c = centralWidget();
  auto px = [this](long twips) { return TwipsToPx(this, twips); };
  int W = c->width(), H = c->height();
  // The bottom row is at least 480 twips high and grows with the font of the URL box. The 144
  // twips taken off the view height are 60 above the view, 36 between view and row, and 48 below.
  int bar = std::max(px(480), cboURL->sizeHint().height());
  int viewH = std::max(0, H - bar - px(144));
  WebClient1->setGeometry(px(60), px(60), W - px(120), viewH);
  txtFinger->setGeometry(WebClient1->geometry());
  int top = viewH + px(96);
  int button = px(336);
  lblURL->setGeometry(px(60), top, px(500), bar);
  int urlLeft = px(60) + px(500);
  // The four buttons take 4 * (336 + 24) twips plus a margin of 60, so they start 1500 from the
  // right edge. At the minimum width of 2712 that is 1212, leaving 592 for the URL box; it gets
  // its minimum of 600 and ends at 1160, still clear of the buttons.
  int buttonsLeft = W - 4 * (button + px(24)) - px(60);
  cboURL->setGeometry(urlLeft, top, std::max(px(600), buttonsLeft - urlLeft - px(60)), bar);
  // The statistics button, index 2, stands between Back and Forward.
  const int order[] = {0, 2, 1};
  for (int i = 0; i < 3; ++i)
    cmdNext[static_cast<std::size_t>(order[i])]->setGeometry(buttonsLeft + i * (button + px(24)),
                                                             top, button, bar);
  cmdCancel->setGeometry(buttonsLeft + 3 * (button + px(24)), top, button, bar);
  // In twips the bar runs from viewH - 64 to viewH + 56 and the view ends at viewH + 60, so it
  // lies over the view's bottom edge, above the buttons.
  barProgress->setGeometry(buttonsLeft, top - px(160), 4 * button + 3 * px(24), px(120));
}

void frmWeb::PlaceFromSettings() {
  const auto& p = St().PData;
  auto px = [this](double twips) { return TwipsToPx(this, twips); };
  setMinimumSize(px(2712), px(1908));
  double w = SafeVal(p[PD::WebWidth]), h = SafeVal(p[PD::WebHeight]);
  // Both sizes must be set; if either is 0, the default size is used for both.
  if (w != 0 && h != 0)
    resize(px(w), px(h));
  else
    resize(px(8196), px(7020));
  MoveToStoredPlace(this, QPoint(px(SafeVal(p[PD::WebLeft])), px(SafeVal(p[PD::WebTop]))));
  int state = static_cast<int>(SafeVal(p[PD::WebWindowState]));
  // Only the maximized state is restored. A window stored as minimized (1) opens at its normal
  // size.
  if (state == 2) setWindowState(Qt::WindowMaximized);
}

void frmWeb::StorePlacement() {
  auto& p = St().PData;
  int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  // A minimized or maximized window stores its state alone, so the last normal position and size
  // remain for the next start.
  if (state == 0) {
    p[PD::WebLeft] = SignPosition(PxToTwips(this, x()));
    p[PD::WebTop] = SignPosition(PxToTwips(this, y()));
    p[PD::WebWidth] = SignPosition(PxToTwips(this, width()));
    p[PD::WebHeight] = SignPosition(PxToTwips(this, height()));
  }
  p[PD::WebWindowState] = SignPosition(state);
}

void frmWeb::Unload() {
  // Later calls do nothing, so a second close cannot delete files or store the placement again.
  if (unloaded_) return;
  unloaded_ = true;
  auto& st = St();
  engine->ClearFetchBusy();
  st.WebWindowLoaded = false;
  DeleteStatsCacheFiles(st.Cnf[CnfSec::Stats][CnfStats::CacheFolder]);
  st.PendingWebCommand.clear();
  StorePlacement();
}

void frmWeb::closeEvent(QCloseEvent* event) {
  if (JobRunning()) {
    // The running job works with this window's engine: the window only hides, and goes once
    // the job has returned.
    closeWhenDone_ = true;
    hide();
    event->ignore();
    return;
  }
  // Loading is stopped before Unload deletes the cached statistics files.
  web->WebStop();
  Unload();
  QMainWindow::closeEvent(event);
}

}  // namespace zvl
