#pragma once
// The fetch engine on the real web client and finger socket, with a recording surface, a
// fresh program state and the Qt event loop as the pump.
#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/state.h"
#include "fake_surface.h"
#include "stats/fetch_engine.h"
#include "stats/finger_client.h"
#include "stats/qt_finger_socket.h"
#include "stats/qt_web_client.h"
#include "support/core_app.h"
#include "support/state_fixture.h"
#include "support/test_servers.h"

namespace zvl::test {

class FetchFixture {
 public:
  FetchFixture() {
    CoreApp();
    auto& st = St();
    st.clock = &system;
    fx.pump.onPump = [] { QCoreApplication::processEvents(); };
    fx.pump.onWait = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
    for (int n : {66, 294, 353, 354, 355, 356, 357, 364, 372, 542})
      st.LangText[n] = "L" + std::to_string(n);
    std::filesystem::create_directories(fx.dir / "cache");
    std::filesystem::create_directories(fx.dir / "work");
    st.Cnf[CnfSec::Stats][CnfStats::CacheFolder] = (fx.dir / "cache").string();
    st.PData[PD::WorkFolder] = (fx.dir / "work").string();
  }
  // Time runs on the manual clock, half a second a wait, so a 60-second limit passes at once.
  void UseManualTime() {
    St().clock = &fx.clock;
    fx.pump.onWait = [this] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      fx.clock.AdvanceMs(500);
    };
  }
  std::string Load(std::string& address, std::string& error, bool normalize = false) {
    return engine.LoadDocument(address, true, normalize, error);
  }

  StateFixture fx;
  SystemClock system;
  FakeSurface surface;
  QtWebClient web{nullptr};
  QtFingerSocket socket;
  FingerClient finger{socket, surface};
  FetchEngine engine{web, surface, finger};
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zvl::test
