// The folder index reader: an index that reads cleanly is written again and must read back to
// the same bytes.
#include "fuzz_support.h"
#include "mailstore/mail_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = "/mail/Inbox";
  std::vector<zvl::MailIndexEntry> entries, again;
  std::string error;
  if (zvl::ReadFolderIndex(zvl::fuzz::Bytes(data, size), folder, entries, error) !=
      zvl::IndexReadResult::Ok)
    return 0;
  const std::string written = zvl::FolderIndexText(folder, entries);
  if (zvl::ReadFolderIndex(written, folder, again, error) != zvl::IndexReadResult::Ok)
    zvl::fuzz::Fail("a written folder index does not read back: " + error);
  if (zvl::FolderIndexText(folder, again) != written)
    zvl::fuzz::Fail("a written folder index reads back different entries");
  return 0;
}
