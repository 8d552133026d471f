/*
 * Lets senders hand the statistics browser a request without waiting for the page. Post keeps one
 * request in the timer's Tag, and Tick passes it to the browser once StatsBusy is clear. The null
 * browser answers every call without effect, so callers need no check for null.
 */
#include "core/stats_browser.h"

#include "core/state.h"
#include "core/util.h"
#include "core/window_commands.h"

namespace zvl {

namespace {

constexpr int kLoadInterval = 50;
constexpr int kBusyInterval = 700;

}  // namespace

void StatsBrowser::BringForward() {
  Show();
  if (WindowState() != 2) SetWindowState(0);
}

StatsBrowser& NullStatsBrowser() {
  struct None : StatsBrowser {
    void Show() override {}
    int WindowState() override { return 0; }
    void SetWindowState(int) override {}
    void Load() override {}
    void Unload() override {}
    void ShowPage(const std::string&) override {}
    void ApplySettings() override {}
    void Abort() override {}
    bool PostRequest(const std::string&) override { return false; }
  };
  static None none;
  return none;
}

StatsLoadInbox::StatsLoadInbox(TimerBackend* timers, StatsBrowser& browser)
    : tmrLoad(timers), browser_(browser) {
  tmrLoad.SetInterval(kLoadInterval);
  tmrLoad.OnTick = [this] { Tick(); };
}

void StatsLoadInbox::Post(const std::string& request) {
  tmrLoad.Tag = request;
  tmrLoad.SetEnabled(true);
}

void StatsLoadInbox::Tick() {
  if (St().StatsBusy) {
    tmrLoad.SetInterval(kBusyInterval);
    return;
  }
  // The timer stops before the browser is called, so events run during ShowPage cannot deliver
  // this request twice, and a Post made meanwhile stays armed.
  tmrLoad.SetEnabled(false);
  tmrLoad.SetInterval(kLoadInterval);
  if (tmrLoad.Tag == kReloadRequest) {
    browser_.ApplySettings();
    tmrLoad.Tag.clear();
    return;
  }
  if (!Trim(tmrLoad.Tag).empty()) browser_.ShowPage(tmrLoad.Tag);
}

}  // namespace zvl
