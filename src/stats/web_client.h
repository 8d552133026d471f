#pragma once
// The web client control of the statistics browser: an HTTP client with a document cache
// whose documents the browser's view shows. The program relies only on what is here; the Qt
// implementation is QtWebClient (qt_web_client.h).
#include <string>

namespace zvl {

// The control's events, answered by the fetch engine. A cancel flag set to 1 stops that step.
class WebClientEvents {
 public:
  virtual ~WebClientEvents() = default;
  // A request starts (also each redirection); `address` may be replaced.
  virtual void OnWebStatus(std::string& address, int& cancel) = 0;
  virtual void OnWebTransferStart() = 0;
  virtual void OnWebProgress(long done, long total) = 0;
  virtual void OnWebTransferEnd() = 0;
  // A document arrived in the local `file`; kind 1 or 2 for a page load.
  virtual void OnWebBeforeNavigate(std::string& file, int kind, int& cancel) = 0;
  virtual void OnWebError(int code, const std::string& text) = 0;
};

class WebClient {
 public:
  virtual ~WebClient() = default;
  virtual void SetEvents(WebClientEvents* events) = 0;

  // Starts loading an address ("http://" or "https://" without port, or a local path):
  // 0 when loading started, anything else is a failure.
  virtual int WebGet(const std::string& address) = 0;
  virtual int WebState() const = 0;  // 1: idle
  virtual bool WebDocumentReady() const = 0;
  virtual bool WebBusy() const = 0;
  virtual std::string WebDocumentFile() const = 0;

  virtual void WebSetProxy(const std::string& host, int port, bool on) = 0;
  // Starts looking the host up; the program runs on meanwhile, WebHostResolving() is true
  // until the answer is in WebHostAddress().
  virtual void WebHostName(const std::string& host) = 0;
  virtual bool WebHostResolving() const = 0;
  virtual std::string WebHostAddress() const = 0;  // empty when the host cannot be resolved
  virtual void WebHostPort(int port) = 0;          // 0 for none; used by the next WebGet
  virtual void WebLocalMode(bool on) = 0;
  virtual bool WebLocalMode() const = 0;
  virtual void WebNetworkMode(bool on) = 0;
  virtual void WebAutoImages(bool on) = 0;
  virtual void WebAutoRedirect(bool on) = 0;
  virtual void WebCacheFolder(const std::string& folder) = 0;
  virtual void WebCacheSize(int documents) = 0;  // 0 discards the cached documents
  virtual void SetColours(long fore, long back, long link) = 0;

  virtual void WebStop() = 0;
  virtual void WebReset() = 0;
  virtual void Refresh() = 0;
};

}  // namespace zvl
