#pragma once
// frmGetNews: the news job's hidden window. It is never shown: it hosts the NNTP control and
// its connection while its Load runs the whole retrieval.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "news/get_news.h"
#include "news/news_run.h"
#include "news/qt_nntp_socket.h"

namespace zvl {

class frmGetNews : public QWidget {
  Q_OBJECT
 public:
  // extraCaFiles and tlsMode: the TLS parameters of the control (tests use their own).
  explicit frmGetNews(const std::vector<std::string>& extraCaFiles = {},
                      nntp::TlsMode tlsMode = nntp::TlsMode::ByPort);
  ~frmGetNews() override;

  // Load: runs the retrieval with the given seams; returns when it has ended.
  void Load(NewsSeams& seams);

  NntpClient& control() { return nntp_; }
  GetNews& fields() { return news_; }

 private:
  QtNntpSocket socket_;
  NntpClient nntp_;
  GetNews news_;
};

// The scheduler's network job "GetNews": loads the window, runs the retrieval, unloads it.
void RunGetNewsJob(NewsSeams& seams);

}  // namespace zvl
