/*
 * Ties socket, NNTP client and news job together and runs one retrieval from load to unload.
 */
#include "news/frm_get_news.h"

#include "core/state.h"
#include "core/tls_trust.h"

namespace zvl {

namespace {
SettingsTrustStore& TrustStore() {
  static SettingsTrustStore store;  // stateless: the fingerprints live in the program data
  return store;
}
}  // namespace

// The members are built in the order the header declares them, each from the one before.
frmGetNews::frmGetNews(const std::vector<std::string>& extraCaFiles, nntp::TlsMode tlsMode)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      socket_(extraCaFiles),
      nntp_(socket_, St().timers),
      news_(nntp_) {
  setWindowTitle("GetNews");
  setAttribute(Qt::WA_DontShowOnScreen);
  nntp_.tlsMode = tlsMode;
  nntp_.trustStore = &TrustStore();
  nntp_.ui = St().ui;
}

// Unloads again after a finished Load, and for the first time when GetNewsLoad threw.
frmGetNews::~frmGetNews() { GetNewsUnload(); }

void frmGetNews::Load(NewsSeams& seams) {
  GetNewsLoad(news_, seams);
  GetNewsUnload();
}

void RunGetNewsJob(NewsSeams& seams) {
  frmGetNews window;
  window.Load(seams);
}

}  // namespace zvl
