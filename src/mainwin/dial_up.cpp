/*
 * Dials and hangs up the dial-up connection and tells the rest of the program whether it is
 * on-line. InstallDialUp must come first: it hands over the control and connects its events. A
 * dial then runs from DialOrHangUp, which decides whether one is due, to Dial, which waits while
 * events run. The control's Tag carries the state between the two sides: Dial sets "Trying" or
 * "Waiting", the event handlers answer with "Connect" or "Timeout", and it is emptied at the end.
 * KeepDate holds the time of the last attempt or hang-up.
 */
#include "mainwin/dial_up.h"

#include <vector>

#include "core/cnf_cells.h"
#include "core/document_opener.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "mainwin/phone_book.h"
#include "platform/ui.h"
#include "stats/refresh_seams.h"

namespace zvl {

namespace {

constexpr int kLogGeneral = 4;
constexpr int kDialTimeoutSeconds = 180;
// Times are in days, so this is 200 seconds, 20 more than the control's own timeout.
constexpr double kWaitDays = 200.0 / 86400.0;
constexpr int kKeepDateDial = 16;
constexpr int kPromptInterval = 200;
constexpr int kSystemConnectInterval = 1500;

Dialer* g_dialer = nullptr;

std::string& GlobalCnf(std::size_t item) { return St().Cnf[CnfSec::Global][item]; }

// Switched off and on again so that the new interval is counted from now.
void RestartSession(int interval) {
  if (auto* m = Main()) {
    m->tmrSession.SetEnabled(false);
    m->tmrSession.SetInterval(interval);
    m->tmrSession.SetEnabled(true);
  }
}

void EnableSession(bool on) {
  if (auto* m = Main()) m->tmrSession.SetEnabled(on);
}

void Pointer(bool busy) { St().mainView->SetBusy(busy); }

bool CredentialsListEntry() {
  const std::string& entry = GlobalCnf(CnfGlobal::DialEntry);
  return !entry.empty() &&
         GlobalCnf(CnfGlobal::DialCredentials).find(entry + "\r\n") != std::string::npos;
}

class Events : public DialerEvents {
 public:
  void OnDialConnected() override {
    if (!g_dialer) return;
    // The system connected without us: a scheduler pass follows.
    if (g_dialer->Tag != "Waiting" && g_dialer->Tag != "Trying")
      RestartSession(kSystemConnectInterval);
    // Set after the test above, which needs the old Tag to tell our own dial from a connection
    // made elsewhere. This value also ends the wait in Dial.
    g_dialer->Tag = "Connect";
  }
  void OnDialDisconnected() override {
    St().mainwin.WeDialled = false;
    if (g_dialer) g_dialer->Tag = "Timeout";
    SetStatus(Lang(LangId::DialUpConnectionClosed), St().StatusText2);
  }
  void OnDialTimeout() override {
    if (g_dialer) g_dialer->Tag = "Timeout";
  }
};

Events g_events;

// The dial-up as the statistics and the network jobs see it: dial, hang up, on-line or not.
class DialUpDialer : public ConnectionDialer, public ConnectionState {
 public:
  // The zvl:: is needed: without it the name would mean this method, which would call itself
  // without end.
  void DialOrHangUp(bool dial) override { zvl::DialOrHangUp(dial); }
  bool IsConnected() override { return zvl::IsConnected(); }
};

DialUpDialer g_connection;

// Steps 4 to 11 of a dial; throws on an error of the control.
bool Dial(Dialer& d, const std::string& entry) {
  auto& st = St();
  st.mainwin.WeDialled = false;
  PhoneBook& book = ActivePhoneBook();
  bool listed = false;
  const int count = book.DialerEntryCount();
  for (int i = 0; i < count && !listed; ++i) listed = book.DialerEntryName(i) == entry;
  if (!listed) {
    // An entry gone from the phone book is forgotten. This return and the one for missing
    // credentials leave KeepDate alone, so neither starts a new waiting interval.
    GlobalCnf(CnfGlobal::DialEntry).clear();
    return false;
  }
  std::string credentials = GlobalCnf(CnfGlobal::DialCredentials);
  std::vector<std::string> lines;
  const long last = SplitLines(credentials, lines, 50, true);
  long found = -1;
  // A match needs two more lines after it, since both are handed to DialerSetEntry below.
  for (long i = 0; i + 2 <= last && found < 0; ++i)
    if (Lower(lines[static_cast<std::size_t>(i)]) == Lower(entry)) found = i;
  if (found < 0) return false;
  d.DialerSetEntry(entry, lines[static_cast<std::size_t>(found + 1)],
                   lines[static_cast<std::size_t>(found + 2)]);

  // The session timer stays off while the loop below lets events run, so no tick can start a pass
  // in the middle of a dial. Each way out from here must switch it on again and restore the
  // pointer; on an exception DialOrHangUp does so.
  EnableSession(false);
  Pointer(true);
  SetStatus(Lang(LangId::Dialling) + " " + entry + "...", st.StatusText2);
  d.Tag = "Trying";
  if (!d.DialerIsConnected())
    d.DialerDial(kDialTimeoutSeconds);
  else
    d.Tag = "Waiting";
  const double start = SafeNow();
  // "Waiting" means the control already held a connection, so no connect event is relied on and
  // its state is polled instead.
  while (!(d.Tag == "Waiting" && d.DialerState() == dial::Connected) &&
         d.DialerState() != dial::Disconnected && d.Tag != "Connect" && d.Tag != "Timeout" &&
         SafeNow() - start < kWaitDays)
    WaitForEvents();

  bool result = false;
  // The control is asked again, because the loop also ends on a timeout or a disconnect.
  if (d.DialerIsConnected() && d.DialerState() == dial::Connected) {
    SetStatus(Lang(LangId::DialUpConnectionEstablished), st.StatusText2);
    LogEvent(Lang(LangId::DialUpConnectionEstablished) + ": " + entry, kLogGeneral, false, false);
    st.mainwin.WeDialled = true;
    result = true;
    std::string programs = GlobalCnf(CnfGlobal::ConnectPrograms);
    std::vector<std::string> open;
    SplitLines(programs, open, 50, false);
    for (const auto& line : open) {
      if (!line.empty() && !SafeDir(line).empty()) OpenDocument(line, true);
      PumpEvents();
    }
  } else {
    SetStatus(Lang(LangId::DialUpConnectionFailed), st.StatusText2);
    LogEvent(Lang(LangId::DialUpConnectionFailed) + ": " + entry, kLogGeneral, false, false);
    d.DialerHangUp();
  }
  d.Tag.clear();
  // Taken at the end, so the interval to the next dial does not include the time this one took.
  st.KeepDate[kKeepDateDial] = SafeNow();
  EnableSession(true);
  Pointer(false);
  return result;
}

}  // namespace

// True also when checking is switched off, no control is installed or the control fails; false is
// given only when the control itself reports no connection.
bool IsConnected() {
  if (St().PData[PD::VerifyConnection] == "False") return true;
  if (!g_dialer) return true;
  try {
    return g_dialer->DialerIsConnected() && g_dialer->DialerState() == dial::Connected;
  } catch (...) {
    return true;  // jobs go ahead and report their own errors
  }
}

// True only when this call made the connection; a hang-up, a dial that is not yet due and a line
// already in use all give false.
bool DialOrHangUp(bool dial) {
  auto& st = St();
  Dialer* d = g_dialer;
  if (!dial) {
    try {
      if (d) d->DialerHangUp();
    } catch (...) {
    }
    st.KeepDate[kKeepDateDial] = SafeNow();
    return false;
  }
  const double minutes = SafeVal(GlobalCnf(CnfGlobal::DialInterval));
  // The setting is in minutes and the clock in days: 5 minutes is 5 / 1440, about 0.0035.
  if (SafeNow() - st.KeepDate[kKeepDateDial] < minutes / 1440.0) return false;
  if (!d) return false;
  if (d->DialerIsConnected()) {
    if (d->DialerState() != dial::Disconnected) return false;
    try {
      d->DialerHangUp();  // a dead connection the control still holds
    } catch (...) {
    }
    // Lets a pending disconnect event arrive now; during the dial it would set Tag to "Timeout"
    // and end the wait.
    PumpEvents();
  }
  const std::string entry = GlobalCnf(CnfGlobal::DialEntry);
  if (entry.empty()) return false;
  try {
    return Dial(*d, entry);
  } catch (...) {
    d->Tag.clear();
    st.KeepDate[kKeepDateDial] = SafeNow();
    SetStatus(Lang(LangId::DialUpConnectionFailed), st.StatusText2);
    LogEvent(Lang(LangId::DialUpConnectionFailed) + ": " + entry, kLogGeneral, false, false);
    EnableSession(true);
    Pointer(false);
    return false;
  }
}

void ClickDial(int index) {
  if (index == 0) {
    if (!CredentialsListEntry()) {
      MsgBox(Lang(LangId::ChooseDialUpEntryInSettings), mb::OKOnly | mb::Information,
             Lang(LangId::ProgramName));
      return;
    }
    if (!IsConnected()) {
      // A dial asked for by the user does not wait for the interval; 0 makes the last attempt look
      // long past.
      St().KeepDate[kKeepDateDial] = 0;
      DialOrHangUp(true);
    }
  } else {
    DialOrHangUp(false);
  }
  RestartSession(kPromptInterval);
}

void ClickDialOpt(int index) {
  auto& st = St();
  auto* m = Main();
  if (!m || index < 0 || index > 2) return;
  auto mark = [&](int i, bool on) {
    m->mnuDialOpt[static_cast<std::size_t>(i)] = on;
    // The menu marks and the three cells from VerifyConnection on must keep the same order, as one
    // index serves both.
    st.PData[PD::VerifyConnection + i] = on ? "True" : "False";
  };
  const bool on = !m->mnuDialOpt[static_cast<std::size_t>(index)];
  mark(index, on);
  if (index == 0 && !on) {
    if (st.PData[PD::DialWhenNeeded] != "True") {
      if (MsgBox(Lang(LangId::WithoutVerifyConnectionNeverDials), mb::OKCancel | mb::Information,
                 Lang(LangId::MissingRemailerKeys)) == mb::Cancel)
        mark(0, true);
    } else {
      MsgBox(Lang(LangId::VerifyConnectionStaysWhileDial), mb::OKOnly | mb::Information,
             Lang(LangId::ProgramName));
      // Checking goes back on, because without it IsConnected reports true and no dial would be
      // seen as needed.
      mark(0, true);
    }
  }
  if (index == 1 && on && !CredentialsListEntry()) {
    mark(1, false);
    MsgBox(Lang(LangId::ChooseDialUpEntryInSettings), mb::OKOnly | mb::Information,
           Lang(LangId::ProgramName));
  }
  RestartSession(kPromptInterval);
}

void InstallDialUp(Dialer* dialer) {
  auto& st = St();
  // The former control is still called here, so it must outlive this call; it is not deleted.
  if (g_dialer) g_dialer->SetEvents(nullptr);
  g_dialer = dialer;
  if (!dialer) {
    // Only our own object is taken out; a connection that something else has put there stays.
    if (st.pgp.connection == &g_connection) st.pgp.connection = &NullConnection();
    if (st.stats.dialer == &g_connection) st.stats.dialer = nullptr;
    return;
  }
  dialer->SetEvents(&g_events);
  st.pgp.connection = &g_connection;
  st.stats.dialer = &g_connection;
}

}  // namespace zvl
