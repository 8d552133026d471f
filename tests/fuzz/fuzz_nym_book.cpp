// The nym book reader over raw bytes, both layouts. A book that reads is written back and read
// again, which must give the same tables, notes and log.
#include <string>

#include "core/section_format.h"
#include "fuzz_support.h"
#include "nym/nym_book.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  zvl::NymBook book;
  bool old = false;
  std::string error;
  if (zvl::ParseNymBook(zvl::fuzz::Bytes(data, size), book, old, error) !=
      zvl::NymBookReadStatus::Read)
    return 0;
  if (book.notes.size() > zvl::kNymTextLimit || book.log.size() > zvl::kNymTextLimit)
    zvl::fuzz::Fail("notes or log read past their limit");
  zvl::CutNymChains(book);
  zvl::BlankNymBookText(book.notes);
  zvl::BlankNymBookText(book.log);
  zvl::NymBook again;
  if (zvl::ParseNymBook(zvl::ComposeNymBook(book), again, old, error) !=
          zvl::NymBookReadStatus::Read ||
      old)
    zvl::fuzz::Fail("a written book does not read back: " + error);
  if (!zvl::fuzz::SameCells(again.NKData, book.NKData) ||
      !zvl::fuzz::SameCells(again.BlockData, book.BlockData) ||
      !zvl::fuzz::SameCells(again.Remailer, book.Remailer) ||
      !zvl::fuzz::SameCells(again.AllDirect, book.AllDirect))
    zvl::fuzz::Fail("a written book reads back other tables");
  // Notes that hold the end marker (or end in the start of it) are split there on reading.
  std::string marker(zvl::kSectionEnd);
  if ((book.notes + marker).find(marker) == book.notes.size() &&
      (again.notes != book.notes || again.log != book.log))
    zvl::fuzz::Fail("a written book reads back other notes or log");
  return 0;
}
