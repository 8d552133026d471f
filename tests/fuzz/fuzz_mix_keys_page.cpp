// The Mixmaster keys page over a list and key ring file made of the input: the list read,
// tidied and read again (the tidy copy must read back as the same entries, and a list with
// nothing on it is never rewritten), then every entry's key block looked up in the key ring.
// The dial-up credentials list of the global settings is read from the same bytes.
#include <filesystem>

#include "config/global_settings.h"
#include "config/mix_keys_page.h"
#include "fuzz_support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  const auto list = zvl::fuzz::WriteScratch("type2.lis", bytes);
  const auto ring = zvl::fuzz::WriteScratch("pubring.mix", bytes);
  std::vector<std::string> entries, again;
  std::string error;
  if (!zvl::LoadMixListPage(list, entries, error)) zvl::fuzz::Fail("list not read: " + error);
  std::string after;
  zvl::ReadFileBytes(list, after);
  if (entries.empty() && after != bytes) zvl::fuzz::Fail("an empty list was rewritten");
  if (!zvl::LoadMixListPage(list, again, error) || again != entries)
    zvl::fuzz::Fail("the tidy list reads back differently");
  for (const auto& e : entries) {
    std::string block;
    (void)zvl::MixKeyBlockOf(e, ring, block);
    if (!block.empty() && block.rfind(e + "\r\n\r\n", 0) != 0)
      zvl::fuzz::Fail("block of another line");
  }
  const auto credentials = zvl::ReadDialCredentials(bytes);
  if (credentials.size() > 17) zvl::fuzz::Fail("more than 17 credentials read");
  std::vector<std::string> book;
  for (const auto& c : credentials) book.push_back(c.name);
  (void)zvl::CommitEntryCredentials(bytes, "x", "u", "p", book);
  return 0;
}
