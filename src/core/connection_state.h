#pragma once
// Whether the machine is on-line, as the main window's dial-up control sees it; asked before
// a network job starts or a Get Keys button is offered. The program installs its dial-up
// (mainwin/dial_up.h) in St().pgp.connection; without one the machine counts as always
// on-line. Tests use FakeConnection (tests/support/fake_connection.h).

namespace zvl {

class ConnectionState {
 public:
  virtual ~ConnectionState() = default;
  virtual bool IsConnected() = 0;
};

class AlwaysConnected final : public ConnectionState {
 public:
  bool IsConnected() override { return true; }
};

// The one null object; it keeps nothing, so it can be shared.
inline ConnectionState& NullConnection() {
  static AlwaysConnected always;
  return always;
}

}  // namespace zvl
