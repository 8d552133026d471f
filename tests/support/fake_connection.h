#pragma once
// A connection for tests: on-line while `connected` says so; counts the questions.
#include "core/connection_state.h"

namespace zvl::test {

class FakeConnection final : public ConnectionState {
 public:
  explicit FakeConnection(bool online = true) : connected(online) {}
  bool connected;
  int asked = 0;
  bool IsConnected() override {
    ++asked;
    return connected;
  }
};

}  // namespace zvl::test
