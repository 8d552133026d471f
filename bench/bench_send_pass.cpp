// One send pass over 500 queued messages to OpenSMTPD on a free loopback port, through the
// send job itself (SendQueue: the queue list, the real SMTP client on a real socket, each
// sent pair deleted). The figure is the time per message: a message's data, its final "."
// and the server's answer make up most of it, so a reply held back by the transport (a lone
// "." waiting behind Nagle's algorithm for the server's delayed ACK) shows at once.
// Needs root and OpenSMTPD, as the SMTP tests do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/main_window.h"
#include "core/state.h"
#include "mail/qt_smtp_client.h"
#include "mainwin/queue_list.h"
#include "mainwin/send_loop.h"
#include "platform/clock.h"
#include "platform/qt_timer_backend.h"
#include "support/core_app.h"
#include "support/fake_connection.h"
#include "support/state_fixture.h"
#include "support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace zvl;

constexpr int kMessages = 500;

// A body of about `size` bytes in lines of 64 characters, as an encrypted message has them.
std::string Body(std::size_t size) {
  const std::string line(62, 'Q');
  std::string body;
  while (body.size() < size) body += line + "\r\n";
  return body;
}

// The program's state for the send job: profile 1 sends to the server, on-line, Send on.
struct SendJob {
  test::StateFixture fx;
  SystemClock clock;
  QtTimerBackend timers;
  test::FakeConnection line{true};
  fs::path queue = fx.dir.path() / "Queue";

  explicit SendJob(int port) {
    test::CoreApp();
    auto& st = St();
    st.clock = &clock;
    st.timers = &timers;
    fx.pump.onPump = [] { QCoreApplication::processEvents(); };
    fx.pump.onWait = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
    auto& m = LoadMainWindowModel();
    m.Tag = "Loaded";
    m.chkSend = 1;
    fs::create_directories(queue);
    st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string();
    st.pgp.connection = &line;
    st.PData[PD::PopUpFirst] = "False";
    auto& row = st.UserProf[UserProfRow::SendFirst];
    row[SendCol::Enabled] = "1";
    row[SendCol::Name] = "A";
    row[SendCol::Server] = "127.0.0.1:" + std::to_string(port);
    row[SendCol::From] = "Me <me@a.example>";
    st.mainwin.MakeSmtpClient = [this]() -> std::unique_ptr<SmtpClient> {
      auto c = MakeQtSmtpClient(&timers, nullptr, nullptr);
      c->timeoutMs = 20000;
      return c;
    };
  }

  // kMessages pairs in the queue folder, listed.
  void Fill(const std::string& body) {
    for (int i = 0; i < kMessages; ++i) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "BNCH%04d", i);
      std::ofstream(queue / (std::string(stem) + ".Q0"), std::ios::binary)
          << "ZVL2_QMAIL\r\n#2020-01-01 07:00:00#\r\nA\r\nbook\r\n\r\n"
          << "To: bob" << i << "@b.example\r\nSubject: " << stem << "\r\n";
      std::ofstream(queue / (std::string(stem) + ".Q1"), std::ios::binary) << body;
    }
    RefreshQueue();
  }

  int Left() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(queue)) n += e.path().extension() == ".Q1";
    return n;
  }
};

void BM_SendPass(benchmark::State& state) {
  if (const std::string why = test::SmtpUnusable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  test::TestServer smtpd;
  if (!smtpd.StartSmtpd()) {
    state.SkipWithError(("OpenSMTPD did not start: " + smtpd.Log()).c_str());
    return;
  }
  SendJob job(smtpd.port());
  const std::string body = Body(static_cast<std::size_t>(state.range(0)));
  double seconds = 0;
  for (auto _ : state) {
    job.Fill(body);
    const auto start = std::chrono::steady_clock::now();
    SendQueue();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    seconds += took.count();
    if (job.Left() != 0) {
      state.SkipWithError(
          ("messages left in the queue: " + std::to_string(job.Left()) + "; " + St().main->barStat)
              .c_str());
      break;
    }
  }
  state.counters["ms_per_message"] =
      1000 * seconds / (static_cast<double>(kMessages) * static_cast<double>(state.iterations()));
}
// A short message and one of about 44 KB (a chained, encrypted message's size).
BENCHMARK(BM_SendPass)
    ->Arg(2 * 1024)
    ->Arg(44 * 1024)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace
