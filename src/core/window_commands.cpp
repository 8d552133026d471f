/*
 * Turns requests into work for the statistics browser or the open book windows, and builds the
 * paths of the help pages. A page request is posted to the browser at once, while an update
 * command is left in PendingWebCommand for the browser to run. Letters for a book window gather in
 * its inbox's timer Tag until Tick hands them to OnCommand.
 */
#include "core/window_commands.h"

#include <exception>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/stats_browser.h"
#include "core/util.h"

namespace zvl {

namespace {

constexpr int kReloadInterval = 100;

std::string InAppDir(const std::string& name) { return (St().AppDir / name).string(); }

bool Exists(const std::string& path) { return !SafeDir(path).empty(); }

// The file in the program folder with that name, its case as it is on disk; the name as
// given when there is none.
std::string Found(const std::string& name) {
  std::string found = SafeDir(InAppDir(name));
  return InAppDir(found.empty() ? name : found);
}

// The page for the language when it exists, else the "-en" page.
std::string PageFor(const std::string& prefix) {
  std::string own = InAppDir(prefix + St().PData[PD::LanguageCode] + ".htm");
  return Exists(own) ? Found(prefix + St().PData[PD::LanguageCode] + ".htm")
                     : Found(prefix + "en.htm");
}

void Load(StatsBrowser& web, const std::string& request) {
  web.BringForward();
  web.PostRequest(request);
}

// Without a browser (the null object) the command only waits in PendingWebCommand.
void Deliver(StatsBrowser& web, const char* command) {
  // Stored before the browser is touched, because the activation and the load below both take the
  // command from here. A command still waiting is overwritten.
  St().PendingWebCommand = command;
  if (St().WebWindowLoaded) {
    web.BringForward();  // its activation runs the command
    return;
  }
  web.Load();  // the load runs the command
  web.Unload();
}

void AppendTo(DocumentInbox* inbox, const std::string& letters) {
  if (!inbox) return;
  // A failure here is swallowed so that BroadcastBookCommand still reaches the remaining slots.
  try {
    // Letters add up: "A" and then "B" sent before the tick arrive as one "AB".
    inbox->tmrReload.Tag += letters;
    inbox->tmrReload.SetEnabled(true);
  } catch (const std::exception&) {
  }
}

}  // namespace

DocumentInbox::DocumentInbox(TimerBackend* timers, int kind, int slot)
    : kind(kind), slot(slot), tmrReload(timers) {
  tmrReload.SetInterval(kReloadInterval);
  tmrReload.OnTick = [this] { Tick(); };
}

void DocumentInbox::Tick() {
  tmrReload.SetEnabled(false);
  // Both values index DocumentBusy, and a negative one would become a huge index in the casts
  // below.
  if (kind < 0 || kind > 1 || slot < 0 || slot > 9) return;
  if (St().DocumentBusy[static_cast<std::size_t>(kind)][static_cast<std::size_t>(slot)] != 0)
    return;
  std::string letters;
  // The Tag is emptied before the handler runs, so letters that arrive during OnCommand start a
  // new batch and are not lost.
  letters.swap(tmrReload.Tag);
  if (!letters.empty() && OnCommand) OnCommand(letters);
}

void RunWebCommand(int kind, const std::string& address, const std::string& topic) {
  static const char* const kCommands[] = {kRefreshStats, kUpdateCPunkKeys, kUpdateMixKeys,
                                          kUpdateBothKeys};
  StatsBrowser& web = *St().statsBrowser;
  if (kind >= 1 && kind <= 4) return Deliver(web, kCommands[kind - 1]);
  if (kind == 0) {
    std::string stats = StatsPagePath();
    Load(web, address.empty() && Exists(stats) ? stats : address);
    return;
  }
  if (kind != 5) return;
  std::string page = ManualPagePath(topic);
  if (page.empty()) {
    MsgBox(ManualEnglishPagePath(topic), mb::OKOnly | mb::Critical, Lang(LangId::FileNotFound));
    return;
  }
  // The two are joined without a separator, so the anchor has to bring its own.
  Load(web, page + address);
}

void BroadcastBookCommand(const std::string& letters) {
  auto& st = St();
  for (std::size_t slot = 0; slot < 10; ++slot) {
    if (!st.BookPaths[slot].empty()) AppendTo(st.BookWindows[slot], letters);
    if (!st.NymBookPaths[slot].empty()) AppendTo(st.NymBookWindows[slot], letters);
  }
}

std::string GuidePagePath(char guide) { return PageFor(std::string("ZVL") + guide + "-"); }

std::string ManualPagePath(const std::string& topic) {
  // PageFor does not test its "-en" fallback, so the result is checked here.
  std::string page = PageFor("ZVLH" + topic + "-");
  return Exists(page) ? page : std::string();
}

std::string ManualEnglishPagePath(const std::string& topic) {
  return InAppDir("ZVLH" + topic + "-en.htm");
}

std::string StatsPagePath() { return (UserProgramFolder() / "Stats" / "Stats.htm").string(); }

}  // namespace zvl
