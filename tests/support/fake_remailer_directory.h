#pragma once
// A remailer directory for tests: knows exactly the names and addresses it lists.
#include <set>
#include <string>

#include "core/remailer_directory.h"

namespace zvl::test {

class FakeRemailerDirectory final : public RemailerDirectory {
 public:
  std::set<std::string> listed;
  bool Knows(const std::string& nameOrAddress) override { return listed.count(nameOrAddress) > 0; }
};

}  // namespace zvl::test
