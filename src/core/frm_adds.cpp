/*
 * Shows the address book as plain text, one entry a line, and writes the edited text back as a
 * whole. The constructor reads the entries from the shared state once; Update replaces them and
 * their count, then starts the settings check. The book's text uses CR LF and the edit control LF,
 * so line ends are converted in both directions. Closing stores the placement and deletes the
 * window, while hiding does neither.
 */
#include "core/frm_adds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/qt_window_edge.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/util_text.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

constexpr std::size_t kAddrLast = 1000;  // Addr holds entries 0 to 1000

}  // namespace

std::string AddressBookText() {
  const auto& st = St();
  std::string text;
  // Bounded by the count and by the array's size, so a count larger than the array reads nothing
  // past its end.
  for (int i = 0; i < st.AddrCount && static_cast<std::size_t>(i) < st.Addr.size(); ++i)
    text += st.Addr[static_cast<std::size_t>(i)] + "\r\n";
  return text;
}

void StoreAddressBook(const std::string& edited) {
  auto& st = St();
  // Folding to LF first keeps an existing CR LF from becoming CR CR LF: "a\r\nb\nc" turns into
  // "a\nb\nc" and then "a\r\nb\r\nc".
  std::string text = ReplaceAll(ReplaceAll(edited, "\r\n", "\n"), "\n", "\r\n");
  // Empty lines at the end are no entries.
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '\t'))
    text.pop_back();
  std::vector<std::string> lines(kAddrLast + 1);
  long last = SplitLines(text, lines, static_cast<long>(kAddrLast), true);
  // Refills the whole array with empty strings, so a shorter book leaves no old entries behind the
  // new end.
  st.Addr.assign(kAddrLast + 1, std::string());
  for (long i = 0; i <= last; ++i)
    st.Addr[static_cast<std::size_t>(i)] = lines[static_cast<std::size_t>(i)];
  // The split's result serves as the index of the last entry, hence the one added: 2 means entries
  // 0 to 2 and a count of 3.
  st.AddrCount = static_cast<int>(last + 1);
}

frmAdds::frmAdds(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmAdds");
  // Deletion on close is what empties the QPointer that BringForward tests.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Email Addresses");
  txtAdds = new QPlainTextEdit(this);
  txtAdds->setObjectName("txtAdds");
  txtAdds->setLineWrapMode(QPlainTextEdit::NoWrap);  // both scroll bars
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  if (!QFontDatabase::hasFamily("Courier New"))
    mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The setting is a step relative to 8 points: a step of 2 gives 10. A sum of zero or less is no
  // valid point size and leaves the font's own.
  const int size = static_cast<int>(SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep])) + 8;
  if (size > 0) mono.setPointSize(size);
  txtAdds->setFont(mono);
  // The whole book, however long: no length cap cuts it when shown or saved.
  txtAdds->setPlainText(Q(ReplaceAll(AddressBookText(), "\r\n", "\n")));

  cmdAdds[0] = new QPushButton("&Update", this);
  cmdAdds[0]->setObjectName("cmdAdds0");
  cmdAdds[1] = new QPushButton("&Cancel", this);
  cmdAdds[1]->setObjectName("cmdAdds1");
  connect(cmdAdds[0], &QPushButton::clicked, this, [this] { Update(); });
  connect(cmdAdds[1], &QPushButton::clicked, this, [this] { Cancel(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdAdds[0], 1);
  buttons->addWidget(cmdAdds[1], 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtAdds, 1);
  layout->addLayout(buttons);
  // The default size has to come before the stored placement, which overrides it when it holds a
  // size.
  resize(520, 420);
  PlaceFromSettings();
}

int frmAdds::Px(long twips) const { return TwipsToPx(this, twips); }
long frmAdds::Twips(int px) const { return PxToTwips(this, px); }

void frmAdds::PlaceFromSettings() {
  const auto& P = St().PData;
  move(Px(static_cast<long>(SafeVal(P[PD::AddsLeft]))),
       Px(static_cast<long>(SafeVal(P[PD::AddsTop]))));
  const long w = static_cast<long>(SafeVal(P[PD::AddsWidth])),
             h = static_cast<long>(SafeVal(P[PD::AddsHeight]));
  // A zero in either measure counts as no stored size and keeps the one already set.
  if (w != 0 && h != 0) resize(Px(w), Px(h));
  // A minimised editor opens normal.
  if (static_cast<int>(SafeVal(P[PD::AddsWindowState])) == 2) setWindowState(Qt::WindowMaximized);
}

void frmAdds::StorePlacement() {
  auto& P = St().PData;
  const auto s = windowState();
  // Minimised is tested first because a window can carry both flags at once.
  const int state = (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
  // Only a normal window writes its bounds. A maximised one stores just the state 2, so the last
  // normal position and size remain for later.
  if (state == 0) {
    P[PD::AddsLeft] = SignPosition(Twips(x()));
    P[PD::AddsTop] = SignPosition(Twips(y()));
    P[PD::AddsWidth] = SignPosition(Twips(width()));
    P[PD::AddsHeight] = SignPosition(Twips(height()));
  }
  P[PD::AddsWindowState] = SignPosition(state);
}

frmAdds* frmAdds::BringForward(QPointer<frmAdds>& window, QWidget* parent) {
  // The parent matters only here, when a window is made; one that is merely hidden is reused with
  // its text as it stands.
  if (!window) window = new frmAdds(parent);
  if (window->windowState() & Qt::WindowMinimized)
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

void frmAdds::Update() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The text must be in the shared state before the check runs, as the check is handed only a name
  // and not the text.
  StoreAddressBook(U(txtAdds->toPlainText()));
  RunCheckSettings("Addresses", false, false);
  QApplication::restoreOverrideCursor();
  hide();  // stays loaded: shown again as it is
}

// Goes through close(), so the placement is stored just as with the close box.
void frmAdds::Cancel() { close(); }

void frmAdds::closeEvent(QCloseEvent* event) {
  StorePlacement();
  event->accept();
}

void frmAdds::keyPressEvent(QKeyEvent* event) {
  if (HandleWindowFunctionKey(event->key(), HeldShift(event)))
    return;  // handled for every window alike
  // A plain QWidget, unlike QDialog, gives Esc no meaning of its own.
  if (event->key() == Qt::Key_Escape) {
    Cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace zvl
