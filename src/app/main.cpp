#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <string>

#include "app/qt_document_windows.h"
#include "app/qt_program_windows.h"
#include "book/frm_preview.h"
#include "book/qt_hop_preview_window.h"
#include "bookwin/frm_book.h"
#include "config/qt_config_dialogs.h"
#include "core/first_run.h"
#include "core/frm_adds.h"
#include "core/frm_dos_error.h"
#include "core/main_window.h"
#include "core/qt_clipboard.h"
#include "core/qt_ui.h"
#include "core/startup.h"
#include "core/state.h"
#include "core/tls_trust.h"
#include "core/window_menus.h"
#include "incoming/decrypt_window.h"
#include "mail/qt_pop3_socket.h"
#include "mail/qt_smtp_client.h"
#include "mail/retrieve_mail.h"
#include "mainwin/dial_up.h"
#include "mainwin/explorer_tree.h"
#include "mainwin/frm_main.h"
#include "mainwin/phone_book.h"
#include "mainwin/qt_script_dialer.h"
#include "mainwin/scheduler.h"
#include "mainwin/send_loop.h"
#include "news/frm_get_news.h"
#include "news/news_download.h"
#include "news/news_run.h"
#include "nym/frm_nbook.h"
#include "pgp/key_list.h"
#include "pgp/qt_key_windows.h"
#include "pgp/qt_passphrase_window.h"
#include "pgp/remailer_directory.h"
#include "pgp/secure_mode.h"
#include "pgp/settings_check.h"
#include "platform/qt_timer_backend.h"
#include "platform/single_instance.h"
#include "stats/qt_stats_browser.h"

namespace {

// Start-up reads its command line as one text: the arguments joined by blanks.
std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

namespace {

// The remailer lists of the statistics: FindRemailer of any kind.
struct ProgramRemailerDirectory : zvl::RemailerDirectory {
  bool Knows(const std::string& nameOrAddress) override {
    std::string search = nameOrAddress;
    zvl::RemailerInfo info;
    return zvl::FindRemailer(search, zvl::rk::Any, info);
  }
};

// The news run dials through the main window's dial-up.
struct ProgramNewsSeams : zvl::NewsRetrievalSeams {
  void Dial() override { zvl::DialOrHangUp(true); }
};

}  // namespace

int main(int argc, char** argv) {
  // A second instance ends at once, without a window or a message.
  zvl::SingleInstanceLock lock;
  if (!lock.Acquired()) return 0;

  QApplication app(argc, argv);
  zvl::QtTimerBackend timers;
  zvl::QtPassphraseWindow passphraseWindow;
  zvl::QtUi ui(passphraseWindow);
  auto& st = zvl::St();
  st.timers = &timers;
  st.ui = &ui;
  zvl::QtEventPump pump;
  st.pump = &pump;
  // The key windows and the clipboard the key export and import use.
  zvl::QtKeyWindows keyWindows;
  st.pgp.keyWindows = &keyWindows;
  zvl::QtHopPreviewWindow hopPreview;
  st.book.hopPreview = &hopPreview;
  zvl::QtClipboard clipboard;
  st.clipboard = &clipboard;
  // Saving the program data file keeps only the remailers the directory still knows.
  ProgramRemailerDirectory remailers;
  st.remailers = &remailers;

  zvl::DosPgpProgramRunner pgpRunner;
  st.pgp.programRunner = &pgpRunner;
  zvl::InstallSecureMode();

  auto& model = zvl::LoadMainWindowModel();
  zvl::InstallExplorer();
  if (zvl::RunStartup(ProgramFolder(), CommandLine(argc, argv)) != zvl::StartResult::Loaded)
    return 1;

  zvl::frmMain main(model);
  zvl::QtProgramWindows windows(main);
  zvl::QtDocumentWindows documentWindows;
  st.Windows = &windows;
  st.documentWindows = &documentWindows;
  zvl::InstallScheduler();
  // The scheduler's jobs whose runs have landed: the decryption pass and the news retrieval,
  // whose positions, downloads and filing start afresh with every run.
  st.mainwin.jobs.LoadDecrypt = [] { zvl::LoadDecryptWindow(); };
  st.mainwin.jobs.GetNews = [] {
    ProgramNewsSeams newsSeams;
    zvl::RunGetNewsJob(newsSeams);
  };
  st.mainwin.jobs.AbortNntp = [] { zvl::AbortNewsRetrieval(); };
  // The send job; each SMTP connection it opens comes from st.mainwin.MakeSmtpClient.
  st.mainwin.jobs.SendQueue = [] { zvl::SendQueue(); };
  st.mainwin.jobs.AbortSmtp = [] { zvl::AbortSmtp(); };
  // Dialer1 over the phone book's programs; mail retrieval over PopClient1.
  zvl::ScriptDialer dialer(zvl::ActivePhoneBook(), zvl::DialupFolder());
  zvl::InstallDialUp(&dialer);
  zvl::SettingsTrustStore trustStore;
  zvl::QtPopSocket popSocket;
  zvl::PopClient popClient(popSocket, &timers);
  popClient.trustStore = &trustStore;
  popClient.ui = &ui;
  zvl::MailRetrieval retrieval(popClient);
  zvl::InstallMailRetrieval(retrieval);
  // SmtpClient1: a fresh client on the shared socket for each connection the send loop opens.
  st.mainwin.MakeSmtpClient = [&timers, &trustStore, &ui]() -> std::unique_ptr<zvl::SmtpClient> {
    return zvl::MakeQtSmtpClient(&timers, &trustStore, &ui);
  };
  zvl::QtStatsBrowser browser(&timers);
  zvl::InstallStatsBrowser(browser);
  zvl::InstallCheckSettings();
  main.ShowPlaced();
  int rc = app.exec();
  st.Windows = nullptr;
  st.documentWindows = &zvl::NullDocumentWindows();
  st.statsBrowser = &zvl::NullStatsBrowser();
  zvl::InstallDialUp(nullptr);
  st.mainwin.jobs = {};
  st.mainwin.smtp.reset();
  st.mainwin.MakeSmtpClient = nullptr;
  st.main.reset();
  return rc;
}
