#pragma once
// A Secure Mode store for tests: counts what the settings store asks of it and changes nothing.
#include <filesystem>

#include "core/secure_config_store.h"

namespace zvl::test {

class FakeSecureConfigStore final : public SecureConfigStore {
 public:
  int opens = 0, closes = 0, saves = 0;
  bool Open(std::filesystem::path&) override {
    ++opens;
    return true;
  }
  void Close(const std::filesystem::path&) override { ++closes; }
  void Save() override { ++saves; }
};

}  // namespace zvl::test
