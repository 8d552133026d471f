#pragma once
// The scheduler's main window with a scripted SMTP server in place of the connection, pairs
// written into the queue folder and listed by the queue scan.
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_smtp.h"
#include "mainwin/queue_list.h"
#include "mainwin/send_loop.h"
#include "mainwin/transmit.h"
#include "platform/scripted_random.h"
#include "scheduler_fixture.h"

namespace zvl::test {

class SendTest : public SchedulerTest {
 protected:
  SendTest() {
    auto& st = St();
    st.mainwin.MakeSmtpClient = server.Factory();
    for (int n = 286; n <= 305; ++n) st.LangText[n] = "L" + std::to_string(n);
    st.LangText[LangId::IncompleteQueueFileDeleted] = "L765";
    st.LangText[LangId::MessageSent] = "L771";
    st.PData[PD::PopUpFirst] = "False";  // Queue pop-ups off: errors go to the error log
    Main().chkSend = 1;
    Main().tabTags[1] = "Queue*";
    Profile(15, "A", "a.example:26");
  }

  void Profile(int p, const std::string& nick, const std::string& server_) {
    auto& row = St().UserProf[static_cast<std::size_t>(p)];
    row[SendCol::Enabled] = "1";
    row[SendCol::Name] = nick;
    row[SendCol::Server] = server_;
    row[SendCol::From] = "Me <me@a.example>";
  }

  // A pair in the queue folder, listed; returns its slot. `headers` follow the "To: " line.
  int Pair(const std::string& stem, const std::string& label, const std::string& body = "body\r\n",
           const std::string& to = "To: bob@b.example",
           const std::string& headers = "Subject: s\r\n", const std::string& origin = "book") {
    std::ofstream(queue / (stem + ".Q0"), std::ios::binary)
        << "ZVL2_QMAIL\r\n#2026-12-18 07:00:00#\r\n"
        << label << "\r\n"
        << origin << "\r\n\r\n"
        << to << "\r\n"
        << headers;
    std::ofstream(queue / (stem + ".Q1"), std::ios::binary) << body;
    RefreshQueue();
    return Slot(stem);
  }
  int Slot(const std::string& stem) {
    const auto& list = St().mainwin.QueueList;
    for (std::size_t i = 1; i < list.size(); ++i)
      if (!list[i].FileName.empty() && std::filesystem::path(list[i].FileName).filename() == stem)
        return static_cast<int>(i);
    return -1;
  }
  QueueEntry& Entry(int slot) { return St().mainwin.QueueList[static_cast<std::size_t>(slot)]; }
  bool Queued(const std::string& stem) {
    return std::filesystem::exists(queue / (stem + ".Q0")) ||
           std::filesystem::exists(queue / (stem + ".Q1"));
  }
  bool Listed(int slot) {
    for (const auto& item : Main().lstQItems)
      if (item.key == "K" + std::to_string(slot)) return true;
    return false;
  }

  FakeSmtpServer server;
  ScriptedRandom random;
  ScopedRandomSource useRandom{random};
};

}  // namespace zvl::test
