#pragma once
// The finger client: asks a finger server about a target and stores the answer as a text
// file in the browser's cache folder.
#include <string>

#include "stats/browser_surface.h"
#include "stats/finger_socket.h"

namespace zvl {

class FingerClient : public FingerSocketEvents {
 public:
  FingerClient(FingerSocket& socket, BrowserSurface& surface);
  ~FingerClient() override;

  // FingerQuery: the path of the answer file, or empty with the reason in errorText. The
  // target is a user name, "@" and a host, or a host alone (an empty query is sent).
  std::string Query(const std::string& target, std::string& errorText);
  // The port asked (79; tests use their own).
  int port = 79;

  void OnSocketConnect() override;
  void OnSocketRead(int count) override;
  void OnSocketClose() override;
  void OnSocketError() override;

 private:
  std::string WriteAnswer(std::string& errorText);
  FingerSocket& socket_;
  BrowserSurface& surface_;
  bool tooLarge_ = false;  // the answer grew past kMaxDocumentBytes
};

// The cache folder Cnf(3,19), or the temporary folder PData(10) when it is not set.
std::string CacheFolder();

}  // namespace zvl
