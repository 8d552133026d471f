// Opening a large mail folder: the same generated folder of 10,000 messages listed from its
// folder index, and listed without one (every file's headers read). The index is what makes
// the first fast; the goal is under a second, and at least ten times the speed of the second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/markers.h"
#include "core/state.h"
#include "mailstore/mail_viewer.h"
#include "silent_ui.h"

namespace {

namespace fs = std::filesystem;
constexpr int kMessages = 10000;

std::string MessageText(int i) {
  std::string body;
  for (int line = 0; line < 30; ++line)
    body += "Body line " + std::to_string(line) + " of a message.\r\n";
  return "From POP3-Server@pop.example.org:110 Tue Dec 05 14:07:09 2023\r\n"
         "Return-Path: <sender" +
         std::to_string(i) +
         "@example.org>\r\n"
         "Received: from relay.example.org by pop.example.org; Tue, 5 Dec 2023 14:07:00 +0000\r\n"
         "From: \"Sender " +
         std::to_string(i) +
         "\" <sender@example.org>\r\n"
         "To: me@example.net\r\nSubject: Message number " +
         std::to_string(i) +
         "\r\n"
         "Date: Tue, 05 Dec 2023 14:07:09 +0000\r\nMessage-ID: <" +
         std::to_string(i) +
         "@example.org>\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\n" + body;
}

// Two copies of one folder below a private temporary folder, the first with its index.
struct Folders {
  fs::path base, indexed, plain;
  zvl::bench::SilentUi ui{1};
  Folders() {
    char tmpl[] = "/tmp/zvl-bench-mail-XXXXXX";
    base = mkdtemp(tmpl);
    indexed = base / "Indexed";
    plain = base / "Plain";
    for (const auto& folder : {indexed, plain}) {
      fs::create_directories(folder);
      for (int i = 0; i < kMessages; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%07d.ML0", i);
        std::ofstream(folder / name, std::ios::binary) << MessageText(i);
      }
    }
    zvl::ResetState();
    zvl::St().ui = &ui;
    zvl::St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailDateFormat] =
        "ddd dd mmm yy h:nna/p";
    zvl::MailViewer viewer;
    zvl::St().mailstore.CurrentMailFolder = indexed.string();
    viewer.LoadMessageList(true);
    viewer.SaveMailIndex(indexed.string());
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

Folders& Shared() {
  static Folders folders;
  return folders;
}

void ListFolder(benchmark::State& state, const fs::path& folder) {
  zvl::St().mailstore.CurrentMailFolder = folder.string();
  int rows = 0;
  for (auto _ : state) {
    zvl::MailViewer viewer;
    viewer.LoadMessageList(true);
    rows = viewer.lstMail.Count();
  }
  if (rows != kMessages || Shared().ui.asked)
    state.SkipWithError("the folder did not list cleanly");
  state.counters["rows"] = rows;
}

void BM_ListFromIndex(benchmark::State& state) { ListFolder(state, Shared().indexed); }
void BM_ListWithoutIndex(benchmark::State& state) { ListFolder(state, Shared().plain); }

BENCHMARK(BM_ListFromIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListWithoutIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
