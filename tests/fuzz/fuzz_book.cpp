// The message book reader over raw bytes, both layouts. A book that reads is written back and
// read again, which must give the same cells and lists (or be refused by the writer).
#include <string>

#include "book/book_file.h"
#include "core/state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  zvl::BookRecord rec;
  std::string error;
  if (zvl::ParseBook(zvl::fuzz::Bytes(data, size), rec, error) != zvl::BookReadStatus::Read)
    return 0;
  if (rec.remailers.empty() || !rec.remailers.back().empty() || rec.attach.empty() ||
      !rec.attach.back().empty())
    zvl::fuzz::Fail("a list read without its trailing empty item");
  if (rec.plain && rec.text.size() > zvl::kPlainBoxLimit)
    zvl::fuzz::Fail("the plain box got too long a text");
  std::string bytes;
  if (!zvl::ComposeBook(rec, bytes, error)) return 0;
  zvl::BookRecord again;
  if (zvl::ParseBook(bytes, again, error) != zvl::BookReadStatus::Read)
    zvl::fuzz::Fail("a written book does not read back: " + error);
  if (!zvl::fuzz::SameCells(again.BKData, rec.BKData))
    zvl::fuzz::Fail("a written book reads back other cells");
  if (again.text != rec.text) zvl::fuzz::Fail("a written book reads back another text");
  return 0;
}
