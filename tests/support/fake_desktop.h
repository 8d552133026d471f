#pragma once
// A desktop for tests: records every argument list handed to it and answers as told, without
// starting anything. A test installs it in St().desktop; it puts the program's desktop back
// when it goes.
#include <string>
#include <vector>

#include "core/document_opener.h"
#include "core/state.h"
#include "platform/desktop.h"

namespace zvl::test {

class FakeDesktop : public Desktop {
 public:
  std::vector<std::vector<std::string>> started;
  bool answer = true;  // what Start returns

  ~FakeDesktop() override {
    if (St().desktop == this) St().desktop = &ProgramDesktop();
  }

  bool Start(const std::vector<std::string>& argv, std::string*) override {
    started.push_back(argv);
    return answer;
  }
};

}  // namespace zvl::test
