#include <QApplication>
#include <filesystem>
#include <string>

#include "core/main_window.h"
#include "core/qt_ui.h"
#include "core/startup.h"
#include "core/state.h"
#include "mainwin/frm_main.h"
#include "pgp/remailer_directory.h"
#include "platform/qt_timer_backend.h"
#include "platform/single_instance.h"

namespace {

// The original program took the rest of its command line as one text: the arguments joined.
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

int main(int argc, char** argv) {
  // A second instance ends at once, without a window or a message.
  zvl::SingleInstanceLock lock;
  if (!lock.Acquired()) return 0;

  QApplication app(argc, argv);
  zvl::QtTimerBackend timers;
  zvl::QtUi ui;
  auto& st = zvl::St();
  st.timers = &timers;
  st.ui = &ui;
  st.pump = zvl::QtPumpEvents;
  // Saving the program data file keeps only the remailers the directory still knows.
  st.RemailerKnown = [](const std::string& entry) {
    std::string search = entry;
    zvl::RemailerInfo info;
    return zvl::FindRemailer(search, zvl::rk::Any, info);
  };

  auto& model = zvl::LoadMainWindowModel();
  if (zvl::RunStartup(ProgramFolder(), CommandLine(argc, argv)) != zvl::StartResult::Loaded)
    return 1;

  zvl::frmMain main(model);
  main.OnFirstActivation = [&model] { model.Tag = "Loaded"; };
  main.ShowPlaced();
  int rc = app.exec();
  st.main.reset();
  return rc;
}
