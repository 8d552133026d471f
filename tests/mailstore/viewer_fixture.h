#pragma once
// A mail root in a temporary folder, the settings that point at it, and a viewer logic with a
// host that records what it was asked.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/pdata_cells.h"
#include "core/state.h"
#include "mailstore/mail_viewer.h"
#include "support/state_fixture.h"

namespace zvl::test {

class RecordingHost : public ViewerHost {
 public:
  std::vector<int> shown;
  std::vector<std::pair<std::string, int>> moves;
  int closed = 0;
  void ShowMessage(int position) override { shown.push_back(position); }
  void MoveSelectedMessages(const std::string& folder, int mode) override {
    moves.emplace_back(folder, mode);
  }
  void CloseViewer() override { ++closed; }
};

class ViewerFixture {
 public:
  ViewerFixture() {
    auto& s = St();
    root = (fx.dir / "Mail").string();
    std::filesystem::create_directories(root + "/Inbox");
    s.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = root;
    s.Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder] = (fx.dir / "Books").string();
    s.Cnf[CnfSec::Retrieval][CnfRetrieval::MailDateFormat] = "yyyy-mm-dd hh:nn";
    s.LangText[LangId::Messages] = "messages";
    s.LangText[LangId::MessageWord] = "message";
    s.LangText[LangId::NewMessages] = "new messages";
    s.LangText[LangId::MessageListFailed] = "List failed";
    s.LangText[LangId::ViewerTitle] = "Viewer";
    s.LangText[LangId::New] = "new";
    s.LangText[LangId::NotAMessage] = "Not a message";
  }
  // The viewer on the inbox with `work` as the work folder; the language texts `numbers` read
  // "L<n>".
  void OpenInbox(const std::string& work, std::initializer_list<int> numbers) {
    auto& s = St();
    s.mailstore.CurrentMailFolder = Inbox();
    viewer.MailRoot = root;
    s.PData[PD::WorkFolder] = work;
    for (int n : numbers) s.LangText[n] = "L" + std::to_string(n);
  }
  // Writes a file below the mail root.
  std::string Put(const std::string& relative, const std::string& content = "") {
    return fx.dir.Write("Mail/" + relative, content).string();
  }
  std::string Inbox() const { return root + "/Inbox"; }
  // The row keys of the list, in order.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int i = 1; i <= viewer.lstMail.Count(); ++i) keys.push_back(viewer.lstMail.Row(i).key);
    return keys;
  }
  const MailIndexEntry& EntryOf(const std::string& key) const {
    return viewer.MailIndex.at(
        static_cast<std::size_t>(viewer.lstMail.Row(viewer.FindListItem(key)).slot));
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::path(root) / relative);
  }

  StateFixture fx;
  std::string root;
  RecordingHost host;
  MailViewer viewer{&host};
};

// A message file with a subject.
inline std::string Message(const std::string& subject) {
  return "From POP3-Server@host Tue Dec 05 14:07:09 2023\r\nSubject: " + subject +
         "\r\nFrom: a@b.org\r\n"
         "Date: Tue, 05 Dec 2023 14:07:09 +0000\r\n\r\nbody\r\n";
}

}  // namespace zvl::test
