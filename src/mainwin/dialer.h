#pragma once
// The main window's dial-up control Dialer1: it holds at most one connection, dials the entry
// set on it and reports through events. The program's own is ScriptDialer
// (qt_script_dialer.h): each phone-book entry is a program that brings the line up and down.
#include <string>

namespace zvl {

namespace dial {
// The connection states the control reports.
constexpr int Connected = 8192, Disconnected = 8193;
}  // namespace dial

class DialerEvents {
 public:
  virtual ~DialerEvents() = default;
  virtual void OnDialConnected() = 0;
  virtual void OnDialDisconnected() = 0;
  virtual void OnDialTimeout() = 0;
};

class Dialer {
 public:
  virtual ~Dialer() = default;
  virtual void SetEvents(DialerEvents* events) = 0;
  // Reading may throw (the control cannot tell).
  virtual bool DialerIsConnected() = 0;
  virtual int DialerState() = 0;
  virtual void DialerSetEntry(const std::string& entry, const std::string& user,
                              const std::string& password) = 0;
  virtual void DialerDial(int timeoutSeconds) = 0;
  virtual void DialerHangUp() = 0;
  // The progress of a dial attempt: "Trying", "Waiting", "Connect", "Timeout" or "".
  std::string Tag;
};

}  // namespace zvl
