#pragma once
// A fresh state with language texts "L<n>", books saved into the test folder, and book window
// models whose host closes them as the window would (QueryUnload, then Unload).
#include <memory>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "bookwin/book_window.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl::test {

// Records the sections refreshed, then refills them.
class RecordingBookWindow : public BookWindowModel, public BookWindowHost {
 public:
  RecordingBookWindow(TimerBackend* timers, int slot) : BookWindowModel(timers, slot) {
    host = this;
  }
  std::vector<std::string> sections;
  int closes = 0, refused = 0, focus = 0;
  bool unloaded = false;
  int stateAtClose = 0;

  void RefreshBookLists(const std::string& section) override {
    if (BookSlot() != -1) sections.push_back(section);
    BookWindowModel::RefreshBookLists(section);
  }
  void CloseWindow() override {
    ++closes;
    if (!QueryUnload()) {
      ++refused;
      return;
    }
    BookPlacement p{100, 200, 9084, 7464, stateAtClose, true};
    Unload(p);
    unloaded = true;
  }
  void ShowModel() override {}
  void Focus() override { ++focus; }
};

class BookWinFixture : public StateFixture {
 public:
  BookWinFixture() {
    for (int n :
         {4,   73,  74,  75,  76,  77,  78,  79,  80,  106, 107, 108, 119, 121, 122, 125, 232,
          233, 235, 236, 247, 248, 264, 265, 266, 267, 393, 408, 409, 433, 440, 441, 545})
      St().LangText[n] = "L" + std::to_string(n);
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = dir.path().string();
    // One enabled send profile, so the window opens without its notice.
    St().UserProf[UserProfRow::SendFirst][SendCol::Enabled] = "1";
    St().UserProf[UserProfRow::SendFirst][SendCol::Server] = "127.0.0.1:25";
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // A book file at `name` whose message text is `text`.
  std::string SaveBookFile(const std::string& name, const std::string& text = "saved text",
                           const std::vector<std::pair<int, std::string>>& cells = {}) {
    BookDocument d;
    d.rtbMessage = text;
    for (const auto& [cell, value] : cells) d.BKData[static_cast<std::size_t>(cell)] = value;
    const std::string path = Path(name);
    SaveBook(d, path, 0);
    ui.asked.clear();
    return path;
  }

  // A window in `slot` on the book at `path`, loaded and activated.
  std::unique_ptr<RecordingBookWindow> Open(int slot, const std::string& path) {
    St().BookPaths[static_cast<std::size_t>(slot)] = path;
    auto w = std::make_unique<RecordingBookWindow>(&clock, slot);
    w->Load();
    w->FirstActivate();
    w->sections.clear();
    ui.asked.clear();
    return w;
  }

  // Appends letters to the window's inbox and lets the timer tick.
  void Send(BookWindowModel& w, const std::string& letters) {
    w.inbox.tmrReload.Tag += letters;
    w.inbox.tmrReload.SetEnabled(true);
    clock.AdvanceMs(250);
  }

  std::vector<std::string> Shown() const { return ui.Texts("MsgBox"); }
};

}  // namespace zvl::test
