// Split-message reassembly over one part file of any content, beside a second part that would
// complete a two-part set: nothing is lost (each part stays in the parts folder or reaches
// Trash/Multi unchanged) and an accepted partial-message header keeps its numbers in range.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "fuzz_support.h"
#include "incoming/decrypt_pass.h"
#include "incoming/reassembly.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// The part's bytes where it is now; "" when it is in neither folder.
std::string Kept(const fs::path& mail, const std::string& name) {
  std::string bytes;
  if (zvl::ReadFileBytes(mail / "Multi" / name, bytes)) return bytes;
  if (zvl::ReadFileBytes(mail / "Trash" / "Multi" / name, bytes)) return bytes;
  return "\x01missing";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::ReuseState();
  const std::string input = zvl::fuzz::Bytes(data, size);
  for (const std::string& line : zvl::fuzz::Lines(input)) {
    zvl::PartialHeader h;
    if (zvl::ParsePartialHeader(line, h) == zvl::PartialLine::Accepted &&
        (h.id.empty() || h.number < 1 || h.number > h.total || h.total > 32767))
      zvl::fuzz::Fail("a partial-message header out of range was accepted");
  }
  const fs::path mail = zvl::fuzz::Scratch() / "mail";
  // What the last input left: the files of the mail folders; the folders themselves stay.
  std::error_code ec;
  for (const char* folder : {"Multi", "Inbox", "Trash/Multi"})
    for (const auto& e : fs::directory_iterator(mail / folder, ec)) fs::remove(e.path(), ec);
  fs::create_directories(mail / "Multi");
  fs::create_directories(zvl::fuzz::Scratch() / "work");
  zvl::St().PData[zvl::PD::WorkFolder] = (zvl::fuzz::Scratch() / "work").string();
  zvl::St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = mail.string();
  const std::string second =
      "Subject: x\r\nContent-Type: message/partial; id=\"f\"; number=2; total=2\r\n\r\nend\r\n";
  const std::string name = size % 2 ? "A.ML1" : "A.ML0";
  std::ofstream(mail / "Multi" / name, std::ios::binary) << input;
  std::ofstream(mail / "Multi" / "B.ML0", std::ios::binary) << second;
  zvl::AssemblePartialMessages();
  if (Kept(mail, name) != input || Kept(mail, "B.ML0") != second)
    zvl::fuzz::Fail("a part was lost or changed");
  return 0;
}
