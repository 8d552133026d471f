#pragma once
// A PGP program runner for tests: it keeps every command line it is given and answers with
// `run` (which may write the output a test needs), or true when that is unset.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pgp/pgp_program_runner.h"

namespace zvl::test {

class FakePgpProgramRunner final : public PgpProgramRunner {
 public:
  FakePgpProgramRunner() = default;
  explicit FakePgpProgramRunner(
      std::function<bool(char, const std::string&, const std::string&)> answer)
      : run(std::move(answer)) {}

  std::function<bool(char letter, const std::string& command, const std::string& output)> run;
  std::vector<std::string> commands;

  bool Run(char letter, const std::string& command, const std::string& output) override {
    commands.push_back(command);
    return run ? run(letter, command, output) : true;
  }
};

}  // namespace zvl::test
