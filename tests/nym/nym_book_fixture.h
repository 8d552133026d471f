#pragma once
// A fresh state with language texts "L<n>" and a nym book window reduced to what the book
// file and registry operations tell it.
#include <string>
#include <vector>

#include "core/state.h"
#include "nym/nym_book_file.h"
#include "support/state_fixture.h"

namespace zvl::test {

struct RecordingNymBookView : NymBookView {
  NymBookControls controls;  // what ReadControls answers
  std::vector<std::string> statuses;
  std::string notes, log;
  int shows = 0, explorerRefreshes = 0, busy = 0;
  NymBookFill fill;

  void SetBusy(bool on) override { busy += on ? 1 : -1; }
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  NymBookControls ReadControls() override { return controls; }
  void ShowTexts(const std::string& n, const std::string& l) override {
    notes = n;
    log = l;
  }
  void ShowBook(const NymBook&, const NymBookFill& f) override {
    ++shows;
    fill = f;
  }
  void RefreshExplorer() override { ++explorerRefreshes; }
};

class NymBookFixture : public StateFixture {
 public:
  NymBookFixture() {
    for (int n : {4,   82,  85,  102, 103, 106, 107, 108, 118, 123, 124, 128, 131,
                  132, 133, 134, 135, 139, 140, 256, 368, 468, 850, 851, 852, 853})
      St().LangText[n] = "L" + std::to_string(n);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::vector<std::string> Shown() const { return ui.Texts("MsgBox"); }

  NymBook book;
  RecordingNymBookView view;
};

}  // namespace zvl::test
