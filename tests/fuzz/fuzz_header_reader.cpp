// The message header reader: the input as a message file read in both modes, as the decrypted
// form of a pair and as its other file, and its first line as a From value and a subject.
#include <istream>

#include "core/state.h"
#include "fuzz_support.h"
#include "mailstore/header_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  const std::vector<std::string> aliases = {"example.org Example", "nospace"};
  const zvl::HeaderReaderContext ctx{zvl::fuzz::Scratch().string(), &aliases};
  for (const char* name : {"A.ML0", "A.ML1"}) {
    zvl::fuzz::WriteScratch(name, bytes);
    zvl::MailIndexEntry entry;
    entry.FileName = name;
    zvl::ReadMessageHeaders(ctx, name, entry, false);
    if (entry.Kind == zvl::kind::NotRead) zvl::fuzz::Fail("a readable file was left unread");
    auto shown = zvl::ReadMessageHeaders(ctx, name, entry, true);
    if (shown.file) {
      std::string line;
      std::getline(*shown.file, line);
    }
  }
  zvl::MailIndexEntry ml1;
  ml1.FileName = "A.ML1";
  zvl::ReadMessageHeaders(ctx, "A.ML0", ml1, true);
  const std::string first = zvl::fuzz::Lines(bytes).empty() ? "" : zvl::fuzz::Lines(bytes)[0];
  zvl::SenderDisplayName(zvl::DecodeHeaderWords(first), aliases);
  zvl::PseudoSenderTagOf(first);
  return 0;
}
