/*
 * Owns the one program-wide State and points its services at defaults, so the helpers here can
 * call them unchecked. St builds the state on first use. ResetState replaces it whole, dropping
 * settings and installed services alike.
 */
#include "core/state.h"

#include "core/document_opener.h"
#include "core/main_window_view.h"
#include "core/util_text.h"
#include "platform/random.h"

namespace zvl {

namespace {

SystemClock& DefaultClock() {
  static SystemClock clock;
  return clock;
}

std::unique_ptr<State>& Holder() {
  static std::unique_ptr<State> state;
  return state;
}

}  // namespace

State& St() {
  auto& s = Holder();
  if (!s) ResetState();
  return *s;
}

void ResetState() {
  auto fresh = std::make_unique<State>();
  fresh->clock = &DefaultClock();
  fresh->clipboard = &NullClipboard();
  fresh->pump = &NullEventPump();
  fresh->remailers = &NullRemailerDirectory();
  fresh->secureConfig = &NullSecureConfigStore();
  fresh->settingsChecker = &NullSettingsChecker();
  fresh->mainView = &NullMainWindowView();
  fresh->mainLog = &NullMainWindowLog();
  fresh->desktop = &ProgramDesktop();
  fresh->documentWindows = &NullDocumentWindows();
  fresh->statsBrowser = &NullStatsBrowser();
  // The previous State is destroyed here, so a reference kept from an earlier St() dangles after a
  // reset.
  Holder() = std::move(fresh);
  SetRandomSource(nullptr);  // a test's scripted draws end with its state
}

const std::filesystem::path& UserProgramFolder() {
  const auto& s = St();
  return s.UserDir.empty() ? s.AppDir : s.UserDir;
}

void PumpEvents() { St().pump->Pump(); }

void WaitForEvents() { St().pump->Wait(); }

bool ZeroRemailerWarningsOn() {
  const std::string& cell = St().Cnf[CnfSec::Books][CnfBooks::ZeroWarnings];
  // An unset cell counts as on; otherwise only a number equal to 1 does, so "0" turns the warnings
  // off.
  return cell.empty() || SafeVal(cell) == 1;
}

}  // namespace zvl
