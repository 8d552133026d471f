#pragma once
// How the PGP 2.6 back end runs one command line of our pgp program. The program runs them
// through the DOS helper (DosPgpProgramRunner, key_list.h); with none installed in
// St().pgp.programRunner the line runs directly (RunPgpCommandDirect). Tests use
// FakePgpProgramRunner (tests/support/fake_pgp_program_runner.h).
#include <string>

namespace zvl {

class PgpProgramRunner {
 public:
  virtual ~PgpProgramRunner() = default;
  // `windowLetter`: "P", "D", lower case when the line carries a display text; `outputFile`:
  // where the output is appended, "" for none. True on success.
  virtual bool Run(char windowLetter, const std::string& command,
                   const std::string& outputFile) = 0;
};

}  // namespace zvl
