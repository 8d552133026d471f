#pragma once
// The nym book record (one pseudonymous account, its reply blocks, notes and log) and its file
// ".NBK". The current layout begins with "ZVL2_NYMBOOK"; books of the older layout
// ("ZVL_NYMBOOK") are read, never written. Pure text: no state, no messages.
#include <array>
#include <cstddef>
#include <string>

namespace zvl {

inline constexpr char kNymBookMarker[] = "ZVL2_NYMBOOK";
inline constexpr char kOldNymBookMarker[] = "ZVL_NYMBOOK";
inline constexpr char kNymBookVersion[] = "2.1.4";
inline constexpr char kNymBookNotesMarker[] = "---Notes";
// What a save writes in NKData(3); a prepared book carries kNymBookPrepared there.
inline constexpr char kNymBookSavedMark[] = "Nautomate";
inline constexpr char kNymBookPrepared[] = "Automate";
inline constexpr char kNymDefaultDirective[] = "Anon-To: $next\r\n";

inline constexpr int kNymCells = 41;     // NKData 0..40
inline constexpr int kNymBlocks = 31;    // block 0 is the copy buffer, 1..30 the reply blocks
inline constexpr int kNymBlockCols = 9;  // BlockData columns 0..8
inline constexpr int kNymHops = 51;      // hop 0 is the nym server's
inline constexpr std::size_t kNymTextLimit = 31000;  // notes and log, each

using NymCells = std::array<std::string, kNymCells>;
using NymBlockGrid = std::array<std::array<std::string, kNymBlockCols>, kNymBlocks>;
using NymHopGrid = std::array<std::array<std::string, kNymHops>, kNymBlocks>;
using NymBlockTexts = std::array<std::string, kNymBlocks>;

// The book a nym book window holds, for as long as the window lives.
struct NymBook {
  NymCells NKData{};
  NymBlockGrid BlockData{};
  NymHopGrid Remailer{};   // hop names; a chain ends at its first empty name
  NymHopGrid AllDirect{};  // each hop's directive text, "Name: value" lines ended by CR LF
  std::string notes, log;
  bool BookChanged = false;
  bool AutomateMark = false;
  // The tag and the AUTO-resolved chain each block got in the last configuration message;
  // window fields, not stored in the file.
  NymBlockTexts BlockTags{}, BlockChains{};
};

// Empties the hop cells after the first empty hop name of every chain.
void CutNymChains(NymBook& book);

// NUL and Ctrl-Z cannot stand in a book file: they become blanks.
void BlankNymBookText(std::string& text);

// The whole file of the book as it stands (callers cut the chains and blank the texts first):
// header lines, the four sections with all 3482 values, the notes, the end marker and the log.
std::string ComposeNymBook(const NymBook& book);

enum class NymBookReadStatus { Read, NotANymBook, Failed };

// Reads a book file's bytes into `book` (which should be fresh). `oldLayout` tells a book of
// the older layout; `error` says why on Failed, and what was read before the error stays in
// `book`. Notes and log are cut to their limit.
NymBookReadStatus ParseNymBook(const std::string& bytes, NymBook& book, bool& oldLayout,
                               std::string& error);

// The older layout after its first line (nym_book_old.cpp).
class LineReader;
bool ImportOldNymBook(LineReader& in, NymBook& book, std::string& error);

}  // namespace zvl
