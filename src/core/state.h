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
#include "core/cnf_cells.h"
#include "core/document_windows.h"
#include "core/lang_ids.h"
#include "core/main_window_log.h"
#include "core/main_window_view.h"
#include "core/netcode.h"
#include "core/pdata_cells.h"
#include "core/remailer_directory.h"
#include "core/secure_config_store.h"
#include "core/settings_checker.h"
#include "core/stats_browser.h"
#include "core/user_prof_cells.h"
#include "incoming/incoming_state.h"
#include "mailstore/mailstore_state.h"
#include "mainwin/mainwin_state.h"
#include "nym/nym_state.h"
#include "pgp/pgp_state.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/event_pump.h"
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
  Clock* clock = nullptr;              // never null after ResetState (system clock by default)
  TimerBackend* timers = nullptr;      // Qt event loop in the program, a ManualClock in tests
  Ui* ui = nullptr;                    // windows in the program, a script in tests
  Clipboard* clipboard = nullptr;      // never null after ResetState (the null clipboard)
  EventPump* pump = nullptr;           // never null after ResetState (the null pump)
  MainWindowView* mainView = nullptr;  // never null after ResetState (the null view)
  MainWindowLog* mainLog = nullptr;    // never null after ResetState (the null log)
  Desktop* desktop = nullptr;          // never null after ResetState (ProgramDesktop())
  // The book windows and the queued-message preview; never null after ResetState (none).
  DocumentWindows* documentWindows = nullptr;
  // The statistics browser; never null after ResetState (none: commands wait).
  StatsBrowser* statsBrowser = nullptr;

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
  std::array<double, 51> KeepDate{};  // dates (days since 1899-12-30, local time; 0 = none)
  std::map<int, std::string> LangText;

  // --- the settings store (section files, configuration, scrambler) ---
  bool DataBrandNew = false;  // the program data file read was the shipped initial copy
  // Set when a data file could not be read cleanly: it is then never saved over in this run,
  // so a damaged or foreign file is not replaced by empty tables.
  bool ProgramDataSaveBlocked = false;
  bool ConfigSaveBlocked = false;
  // The notice that a kept data file is not saved is given once a run for each file.
  bool DataBlockedShown = false;
  bool ConfigBlockedShown = false;
  // Set when stored secrets were found but the scramble key file is missing or does not read
  // them: no new key is made in its place, and the stored forms that could not be read are
  // written back unchanged (by cell: -1 for Cnf(0,11), the UserProf row of column 8, or
  // 1000 + 2 x row + column - 1 for Nyms(row, 1..2)) while their cells stay empty.
  bool ScrambleKeyLost = false;
  std::map<int, std::string> UnreadableSecrets;
  std::string ConfigScrambleKey;                // this installation's key, once read
  std::filesystem::path ConfigScrambleKeyFile;  // the file it was read from
  std::string PassphraseScrambleKey;            // drawn anew each run (Secure Mode)
  // The Secure Mode passphrase while the program runs, in the scrambler's stored form under
  // PassphraseScrambleKey without its leading "@@@"; empty when Secure Mode is off.
  std::string ConfigPassphrase;
  // The remailer directory the saved remailer lists are checked against (FindRemailer with
  // kind -1); never null after ResetState (the null directory keeps every entry).
  RemailerDirectory* remailers = nullptr;
  // The Secure Mode ends of the configuration store; never null after ResetState (the null
  // store reads the plain file and refuses Secure Mode saves).
  SecureConfigStore* secureConfig = nullptr;

  // --- folders and time ---
  std::filesystem::path AppDir;
  // The user's own program folder (see UserProgramFolder); empty until start-up finds it.
  std::filesystem::path UserDir;
  std::filesystem::path DataDir;
  double TimeZoneOffset = 0;  // local time minus GMT, in days
  // The PGP time-stamp shift: the signing moment (local date) minus the real moment, or -1.0
  // when none is made; the system clock itself is never changed (see program_clock.h).
  double ClockDelta = -1.0;
  bool ClockShifted = false;
  double PgpStampMoment = 0;  // local date the signature is stamped with while shifted

  // --- the main window, its log and shut-down ---
  std::shared_ptr<struct MainWindowModel> main;  // set while frmMain is loaded
  std::string ErrorLog;                          // error entries the user has not acknowledged
  std::string BinaryChars;                       // codes 128..255, then 0 and 26
  int UnloadCancelled = 0;                       // set by a book window that refuses to close

  // --- open windows (slot tables of ten) ---
  // The command inboxes of the open windows (window_commands.h), owned by the windows.
  std::array<struct DocumentInbox*, 10> BookWindows{};
  Strings<10> BookPaths;
  std::array<struct DocumentInbox*, 10> NymBookWindows{};
  Strings<10> NymBookPaths;
  std::array<std::array<std::int16_t, 10>, 2> DocumentBusy{};

  // --- decrypt queue ---
  std::vector<std::string> DecryptQueue;
  int DecryptQueueCount = 0;
  int DecryptQueueCapacity = 0;  // upper index of DecryptQueue's storage; grows by 20
  bool DecryptQueueLock = false;
  bool DecryptRunning = false;
  bool DecryptCancel = false;
  std::string FileBeingRetrieved;

  // --- scheduler ---
  int CurrentJob = 0;
  std::array<int, 7> JobRequested{};
  std::array<std::int16_t, 2> NetBusy{};  // (0) a network job runs, (1) dummies are made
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
  NetCode NetCode1;  // the one encoder, used under EncoderBusy (EncoderLock)

  // --- status ---
  long NewMessageCount = 0;
  std::string StatusText;
  std::string StatusText2;

  HopLimitRecord HopLimits;

  // --- outside command lines and window commands (dos_runner.h, window_commands.h) ---
  std::string DosJobTag;          // the tag of the waited helper job, empty when none
  std::string PendingWebCommand;  // the command waiting for the statistics browser

  // --- the program shell: menus, function keys, document opener (window_menus.h) ---
  class ProgramWindows* Windows = nullptr;  // the windows' side, set by the program
  // CheckSettings of the PGP layer, connected by the program; never null after ResetState
  // (the null checker saves when asked to and reports no warnings).
  SettingsChecker* settingsChecker = nullptr;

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

// "Zero remailer warnings": on unless the user turned it off, so a setting never stored
// (a fresh install) warns as the settings dialog shows it.
bool ZeroRemailerWarningsOn();

// The user's own program folder: where the queue, books, mail, statistics, the default data
// folder, the helper's job tags and the Mixmaster files a run makes go. It is the program
// folder itself when the user can write that (a build tree, a copy of the user's), else a
// private folder in the user's data folder (an installed program is shared and read-only).
// Before start-up has found it, the program folder.
const std::filesystem::path& UserProgramFolder();

// Lets pending window events run, through the pump the program installed (St().pump->Pump()).
void PumpEvents();

// For wait loops: lets events run and, when none are pending, sleeps briefly until one comes,
// so a long wait does not spin a processor.
void WaitForEvents();

}  // namespace zvl
