// The verbose key listing of our pgp program as the key list reader takes it (the command is
// answered by writing the input to the listing file), then the readers of the kept lines: the
// key box and the key search. The kept lines are bounded, whole key lines, and what the search
// and the key box find comes from them.
#include <fstream>

#include "core/state.h"
#include "core/util.h"
#include "fuzz_support.h"
#include "pgp/key_combo.h"
#include "pgp/key_list.h"
#include "pgp/key_lookup.h"
#include "support/fake_pgp_program_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  auto& s = zvl::St();
  s.PData[zvl::PD::PgpBackEnd] = "0";  // our pgp program as the back end
  s.PData[zvl::PD::WorkFolder] = zvl::fuzz::Scratch().string();
  const auto listing = zvl::fuzz::Scratch() / "KeyRing.tmj";
  zvl::test::FakePgpProgramRunner runner([&](char, const std::string&, const std::string&) {
    std::ofstream(listing, std::ios::binary | std::ios::app) << bytes;
    return true;
  });
  s.pgp.programRunner = &runner;
  (void)zvl::ListKeysWithPgp("");
  if (std::filesystem::exists(listing)) zvl::fuzz::Fail("the listing file was left behind");
  const double count = zvl::SafeVal(s.PData[zvl::PD::KeyListCount]);
  if (count < 0 || count > 1000 || s.PubKeys.size() != 1001)
    zvl::fuzz::Fail("key count out of bounds: " + s.PData[zvl::PD::KeyListCount]);
  const auto kept = static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < kept; ++i) {
    const std::string& line = s.PubKeys[i];
    if (line.size() < 3 || line.find('\n') != std::string::npos)
      zvl::fuzz::Fail("a kept key line is not one whole line");
  }
  // Lines past the count may stay after a failed listing (the count is 0 then): every reader
  // stops at the count.

  zvl::ListCombo combo;
  zvl::FillKeyCombo(combo, false, false);
  if (static_cast<std::size_t>(combo.ListCount()) > kept)
    zvl::fuzz::Fail("the key box shows more keys than were kept");
  std::string firstWord = bytes.substr(0, bytes.find_first_of(" \r\n"));
  for (const std::string& user : {std::string("alice@example.org"), std::string("0x"), firstWord}) {
    for (bool report : {false, true}) {
      std::string info = report ? "report" : "";
      std::string found = zvl::FindKeyId(user, true, info);
      if (found.empty()) continue;
      bool kept_line = false;
      for (std::size_t i = 0; i < kept && !kept_line; ++i) kept_line = s.PubKeys[i] == found;
      if (!kept_line) zvl::fuzz::Fail("the search found a line that was not kept");
    }
  }
  return 0;
}
