#pragma once
// A nym book window on a saved book, ready to build its configuration message: language texts
// "L<n>", a work folder, a remailer directory line per remailer and a message book window
// that the hand-off can open in any slot (its inbox is kept here).
#include <array>
#include <memory>
#include <string>

#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "nym/config_message.h"
#include "nym/nym_window.h"
#include "nym_book_fixture.h"
#include "support/fake_document_windows.h"
#include "support/fake_program_windows.h"

namespace zvl::test {

class ConfigMessageFixture : public NymBookFixture {
 public:
  ConfigMessageFixture() {
    auto& s = St();
    for (int n : {0,   4,   148, 150, 177, 202, 207, 208, 234, 238, 239, 240, 241,
                  249, 250, 251, 257, 258, 259, 262, 263, 268, 270, 271, 272, 273,
                  283, 401, 402, 411, 428, 445, 551, 556, 119, 109, 110, 111, 958})
      s.LangText[n] = "L" + std::to_string(n);
    work = Path("work");
    std::filesystem::create_directory(work);
    s.PData[PD::WorkFolder] = work;
    // Blocks without remailers go without the zero remailer warning unless a test asks.
    s.Cnf[CnfSec::Books][CnfBooks::ZeroWarnings] = "0";
    documents.onCreate = [this](int kind, int slot) {
      created.push_back(std::to_string(kind) + "/" + std::to_string(slot));
      if (kind == 0) OpenBookWindow(slot, St().BookPaths[static_cast<std::size_t>(slot)]);
    };
    s.Windows = &windows;
    s.documentWindows = &documents;
  }
  ~ConfigMessageFixture() {
    St().Windows = nullptr;
    for (auto& b : St().BookWindows) b = nullptr;
  }

  // A message book window's inbox registered in `slot` with its book path.
  DocumentInbox& OpenBookWindow(int slot, const std::string& bookPath) {
    auto& inbox = bookInboxes[static_cast<std::size_t>(slot)];
    inbox = std::make_unique<DocumentInbox>(&clock, 0, slot);
    St().BookWindows[static_cast<std::size_t>(slot)] = inbox.get();
    St().BookPaths[static_cast<std::size_t>(slot)] = bookPath;
    return *inbox;
  }

  // The nym book window of slot 0 on a book saved at `name`, with the account filled in.
  NymWindowModel& Window(const std::string& name = "alice.NBK") {
    St().NymBookPaths[0] = Path(name);
    NymBook blank;
    RecordingNymBookView v;
    SaveNymBook(blank, v, Path(name));
    window = std::make_unique<NymWindowModel>(&clock, 0);
    window->Load();
    window->FirstActivate();
    NymEditor& e = window->editor;
    e.cboNym = " me@nym.example.net ";
    e.cboUserID = "Me <me@nym.example.net>";
    e.book.NKData[NymOption::UpdateRegistry] = "False";
    e.book.NKData[NymOption::UpdateLog] = "False";
    return *window;
  }

  // Block b active with its final header, destination and hops (hop 0 is the nym server's).
  void Block(int b, const std::string& head, const std::string& to,
             const std::vector<std::string>& hops, const std::vector<std::string>& directives,
             const std::string& headers = "") {
    NymBook& book = window->editor.book;
    book.BlockData[b][0] = "1";
    book.BlockData[b][3] = head;
    book.BlockData[b][4] = to;
    book.BlockData[b][5] = headers;
    book.Remailer[b][0] = "Nym-Server";
    for (std::size_t h = 0; h < hops.size(); ++h) book.Remailer[b][h + 1] = hops[h];
    for (std::size_t h = 0; h < directives.size(); ++h) book.AllDirect[b][h] = directives[h];
    window->editor.chkUpRB = 1;
    window->editor.LoadBlockControls();
  }

  void Create() { ChkQueClick(*window, 0, true); }

  // The message handed to the book window of `slot` (empty when none was).
  std::string HandedMessage(int slot = 0) {
    auto& inbox = bookInboxes[static_cast<std::size_t>(slot)];
    if (!inbox || inbox->txtSubjectTag.empty()) return "";
    return FileText(inbox->txtSubjectTag);
  }

  std::string work;
  test::FakeProgramWindows windows;
  test::FakeDocumentWindows documents;
  std::vector<std::string> created;
  std::array<std::unique_ptr<DocumentInbox>, 10> bookInboxes;
  std::unique_ptr<NymWindowModel> window;
};

}  // namespace zvl::test
