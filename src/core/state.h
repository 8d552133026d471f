#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "book/book_state.h"
#include "bookwin/bookwin_state.h"
#include "chain/chain_state.h"
#include "config/config_state.h"
#include "incoming/incoming_state.h"
#include "mailstore/mailstore_state.h"
#include "mainwin/mainwin_state.h"
#include "nym/nym_state.h"
#include "pgp/pgp_state.h"
#include "platform/clock.h"
#include "platform/timer_backend.h"
#include "platform/ui.h"
#include "stats/stats_state.h"

namespace zvl {

// A fixed-size table indexed from 0, as the stored sections give them.
template <std::size_t N>
using Strings = std::array<std::string, N>;
template <std::size_t R, std::size_t C>
using StringGrid = std::array<std::array<std::string, C>, R>;

// The record of hop limits a nym book hands through the chain builder to the hop check.
struct HopLimitRecord {
  bool enabled = false;
  std::string size, count, fixedDate, hoursFromNow;
  bool applied = false;
};

// The program's global tables and run-time flags. One instance, reached through St();
// tests start from a fresh one with ResetState().
struct State {
  // --- the outside world, swapped by tests ---
  Clock* clock = nullptr;           // never null after ResetState (system clock by default)
  TimerBackend* timers = nullptr;   // Qt event loop in the program, a ManualClock in tests
  Ui* ui = nullptr;                 // windows in the program, a script in tests
  std::function<void()> pump;       // PumpEvents(); empty: nothing to pump

  // --- settings tables (stored in the two data files) ---
  Strings<176> PData;
  StringGrid<9, 41> Cnf;
  StringGrid<46, 17> UserProf;
  std::vector<std::string> Addr = std::vector<std::string>(1001);
  int AddrCount = 0;
  StringGrid<201, 4> Nyms;
  StringGrid<201, 2> KeyPass;
  StringGrid<201, 2> Bookmarks;
  Strings<301> RString;
  StringGrid<2, 301> RemStats;
  std::vector<std::string> PubKeys;
  Strings<51> KeepDate;
  std::map<int, std::string> LangText;

  // --- folders and time ---
  std::filesystem::path AppDir;
  std::filesystem::path DataDir;
  double TimeZoneOffset = 0;  // local time minus GMT, in days

  // --- open windows (slot tables of ten) ---
  std::array<void*, 10> BookWindows{};
  Strings<10> BookPaths;
  std::array<void*, 10> NymBookWindows{};
  Strings<10> NymBookPaths;
  std::array<std::array<std::int16_t, 10>, 2> DocumentBusy{};

  // --- decrypt queue ---
  std::vector<std::string> DecryptQueue;
  int DecryptQueueCount = 0;
  bool DecryptQueueLock = false;
  bool DecryptRunning = false;
  bool DecryptCancel = false;
  std::string FileBeingRetrieved;

  // --- scheduler ---
  int CurrentJob = 0;
  std::array<int, 7> JobRequested{};
  bool NetBusy = false;
  bool SchedulerAbort = false;

  // --- busy and presence flags ---
  std::array<bool, 7> SettingsApplying{};
  bool SettingsCheckRunning = false;
  bool StatsBusy = false;
  bool KeyUpdateBusy = false;
  bool RetrievalBusy = false;
  bool NewsBusy = false;
  bool ViewerLoaded = false;
  bool WebWindowLoaded = false;
  bool EncoderBusy = false;

  // --- status ---
  long NewMessageCount = 0;
  std::string StatusText;
  std::string StatusText2;

  HopLimitRecord HopLimits;

  // --- state owned by each subsystem ---
  PgpState pgp;
  ChainState chain;
  BookState book;
  BookWinState bookwin;
  MainWinState mainwin;
  NymState nym;
  MailStoreState mailstore;
  IncomingState incoming;
  StatsState stats;
  ConfigState config;
};

// The one accessor of the program's state.
State& St();

// Replaces the state by a fresh one (the system clock, no timers, no Ui). Tests call it first.
void ResetState();

// Lets pending window events run, through the pump the program installed.
void PumpEvents();

}  // namespace zvl
