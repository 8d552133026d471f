// Import of nym books in the older layout (first line "ZVL_NYMBOOK"): a "---Settings" part,
// a "---Header" part of "Name: value" lines and one "---Reply-Block" part per block, whose
// hops are list lines "name     ;directive     ;directive".
#include <array>
#include <cmath>

#include "chain/hop_text.h"
#include "chain/text_helpers.h"
#include "core/section_format.h"
#include "core/util_text.h"
#include "nym/nym_book.h"

namespace zvl {

namespace {

// Settings compares the whole line with this, so the number of equals signs matters.
const std::string kSettingsEnd = std::string(45, '=') + "Next_Part===";
constexpr char kPieceStart[] = "     ;";
// The position in this table is the offset from NKData cell 20, so the order is fixed.
constexpr const char* kNymCommands[] = {"+acksend",   "+signsend", "+cryptrecv", "+fixedsize",
                                        "+fingerkey", "+nobcc",    "+disable"};

// Splits at the first colon followed by a blank, so "To: a: b" gives "To" and "a: b". A line
// without that pair returns false and leaves both outputs as they were.
bool SplitField(const std::string& line, std::string& name, std::string& value) {
  std::size_t at = line.find(": ");
  if (at == std::string::npos) return false;
  name = line.substr(0, at);
  value = line.substr(at + 2);
  return true;
}

// Run looks for the line that opens a part and hands over to that part's method, which reads on to
// its own end. All of them draw from the same LineReader, so each line is seen once. A false
// result passes up through Run and ends the import, with the book filled as far as it got.
class OldBookReader {
 public:
  OldBookReader(LineReader& in, NymBook& book, std::string& error)
      : in_(in), book_(book), error_(error) {}

  bool Run() {
    auto& c = book_.NKData;
    // Set before any line is read; cell 4, in contrast, becomes "True" only through a "Remix" line
    // in the settings.
    c[0] = c[1] = c[2] = "True";
    c[7] = kNymDefaultDirective;
    std::string line;
    while (in_.ReadLine(line)) {
      bool ok = true;
      if (line == "---Settings")
        ok = Settings();
      else if (line == "---Header")
        ok = Header();
      else if (line == "---Reply-Block")
        ok = ReplyBlock();
      if (!ok) return false;
    }
    return true;
  }

 private:
  // The next line; false, with the error set, at the end of the file.
  bool Next(std::string& line, const char* part) {
    // Running out of lines is the normal end in Run, but an error here, because a part has to
    // reach its closing line.
    if (in_.ReadLine(line)) return true;
    error_ = std::string("the file ends inside a ") + part + " part";
    return false;
  }

  bool Settings() {
    std::string line;
    while (true) {
      if (!Next(line, "settings")) return false;
      if (line == kSettingsEnd) return true;
      if (line == "Remix") book_.NKData[4] = "True";
    }
  }

  bool Header() {
    auto& c = book_.NKData;
    std::string line, name, value;
    while (true) {
      if (!Next(line, "header")) return false;
      if (line.empty()) return true;
      // Lines that are not "Name: value" are passed over; only an empty line closes the header.
      if (!SplitField(line, name, value)) continue;
      // Delete arrives as "True" and is stored as "1", since cell 13 is later read as a number,
      // while SendKey and Reply-Block are stored as written. Nym commands found in the value set
      // their cell to "1"; the others leave it alone.
      if (name == "From")
        c[10] = value;
      else if (name == "UserID")
        c[11] = value;
      else if (name == "SendKey")
        c[12] = value;
      else if (name == "Delete")
        c[13] = value == "True" ? "1" : c[13];
      else if (name == "Name")
        c[17] = value;
      else if (name == "N-C")
        c[18] = value;
      else if (name == "Reply-Block")
        c[16] = value;
      else if (name == "Nym-Commands")
        for (int i = 0; i < 7; ++i)
          if (value.find(kNymCommands[i]) != std::string::npos) c[20 + i] = "1";
    }
  }

  bool ReplyBlock() {
    std::string line, name, value;
    if (!Next(line, "reply-block")) return false;
    // A part that does not begin with its number is given up without an error, and Run then reads
    // past its remaining lines.
    if (line.compare(0, 8, "Number: ") != 0) return true;
    double n = SafeVal(line.substr(8));
    // Written as a negated range so that a NaN is refused too. With the rounding below, 2.5 means
    // block 2 and 3.5 block 4, and the upper bound keeps the index inside the grid.
    if (!(n > 0 && n <= 30)) return true;
    // Whole numbers as the older program rounded them: halves to even.
    int b = static_cast<int>(std::nearbyint(n));
    auto& d = book_.BlockData[b];
    while (true) {
      if (!Next(line, "reply-block")) return false;
      if (line.empty()) return true;
      // These two forms lack the colon and blank SplitField needs, so they are tested before it.
      // The empty line that ends the hop list is consumed by Hops and does not end the block.
      if (line == "Remailers" || line == "Remailers:") {
        if (!Hops(b)) return false;
        continue;
      }
      if (!SplitField(line, name, value)) continue;
      if (name == "Active")
        d[0] = value;
      else if (name == "Prob")
        d[2] = value;
      else if (name == "ToHead")
        d[3] = Lower(Trim(value)) == "request-remailing-to:" ? "Anon-To:" : value;
      else if (name == "To")
        d[4] = value;
      else if (name == "XHead0" || name == "XHead1")
        extraName_[name[5] - '0'] = value;
      else if (name == "XHeadVal0" || name == "XHeadVal1") {
        // The stored name brings its own colon: XHead0 "Subject:" and then XHeadVal0 "Hello" add
        // the line "Subject: Hello". The name line therefore has to come before its value line.
        const std::string& extra = extraName_[name[8] - '0'];
        if (!extra.empty()) d[5] += extra + " " + value + "\r\n";
      } else if (name == "XXHead0" || name == "XXHead1")
        d[5] += value + "\r\n";
      else if (name == "Remailers" && !Hops(b))
        return false;
    }
  }

  // Hop lines up to an empty line or hop 50.
  bool Hops(int b) {
    std::string line;
    for (int h = 0; h < kNymHops; ++h) {
      if (!Next(line, "reply-block")) return false;
      // The name is stored even when the line is empty, which gives the chain the empty name that
      // ends it.
      book_.Remailer[b][h] = line.substr(0, line.find(' '));
      if (line.empty()) return true;
      book_.AllDirect[b][h] = HopDirectives(line);
    }
    return true;
  }

  // Turns the pieces of a hop line into directive lines. "alpha     ;Latent-Time: +1:00
  // ;Remix-To: beta" yields the pieces "Latent-Time: +1:00" and "Remix-To: $next"; a line without
  // pieces yields just the default directive.
  static std::string HopDirectives(const std::string& line) {
    std::string directives;
    bool next = false;
    std::size_t at = line.find(kPieceStart);
    while (at != std::string::npos) {
      std::size_t start = at + sizeof(kPieceStart) - 1;
      // The start of the following piece is both the end of this one and the place where the next
      // round begins.
      at = line.find(kPieceStart, start);
      std::string piece =
          line.substr(start, at == std::string::npos ? std::string::npos : at - start);
      piece = piece.substr(0, piece.find("::"));
      // The old target is dropped, because the chain's order decides where a hop sends on.
      for (const char* hop : {"Remail-To", "Encrypt-To", "Remix-To"})
        if (chaintext::ContainsNoCase(piece, hop)) {
          piece = std::string(hop) + ": $next";
          next = true;
          break;
        }
      SetHeaderLine(directives, piece);
    }
    if (!next) directives.insert(0, kNymDefaultDirective);
    return directives;
  }

  LineReader& in_;
  NymBook& book_;
  std::string& error_;
  std::array<std::string, 2> extraName_;  // kept from block to block
};

}  // namespace

bool ImportOldNymBook(LineReader& in, NymBook& book, std::string& error) {
  return OldBookReader(in, book, error).Run();
}

}  // namespace zvl
