// Reading and writing the bytes of a book file (ParseBook, ComposeBook); book_file.cpp moves
// records between these and the window.
#include <cmath>

#include "book/book_file.h"
#include "chain/hop_text.h"
#include "core/section_format.h"
#include "core/util_text.h"

namespace zvl {

namespace {

constexpr int kMaxHops = 50;
constexpr int kMaxAttachments = 51;
constexpr int kLastArchiveType = 6;
constexpr int kLastEncoding = 8;
// Ends every section of the older layout but "---Chains".
const std::string kOlderPartEnd = std::string(45, '=') + "Next_Part===";
constexpr char kPieceStart[] = "     ;";

// Every line break (CR LF, a lone CR, a lone LF) as CR LF.
std::string CrLfText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool ContainsNoCase(const std::string& text, const std::string& word) {
  return Lower(text).find(Lower(word)) != std::string::npos;
}

// "Name: value" split at the first ": "; false for a line without it.
bool SplitHeader(const std::string& line, std::string& name, std::string& value) {
  std::size_t at = line.find(": ");
  if (at == std::string::npos) return false;
  name = line.substr(0, at);
  value = line.substr(at + 2);
  return true;
}

// A list section of the current layout (hop lines or attachment lines).
bool ReadListSection(LineReader& in, std::vector<std::string>& list, std::string& error) {
  BookCells work{};
  long count = 0;
  SectionResult r =
      ReadSectionCells(in, kBookCells - 1, -1, [&](int row, int, const std::string& v) {
        if (row >= kBookCells) return false;
        work[static_cast<std::size_t>(row)] = v;
        count = std::max<long>(count, row + 1);
        return true;
      });
  if (!r.ok()) {
    error = r.error;
    return false;
  }
  list.assign(work.begin(), work.begin() + count);
  list.emplace_back();
  return true;
}

BookReadStatus Fail(std::string& error, const std::string& why) {
  error = why;
  return BookReadStatus::Failed;
}

// The text after "---Text": CR LF line ends; the plain box takes only what fits.
void TakeText(const std::string& bytes, std::size_t from, BookRecord& rec) {
  std::string text = CrLfText(bytes.substr(std::min(from, bytes.size())));
  if (rec.plain && PlainBoxLength(text) > kPlainBoxLimit) {
    rec.notices.push_back(104);
    text = PlainBoxCut(text);
  }
  rec.text = std::move(text);
}

BookReadStatus ParseCurrent(LineReader& in, const std::string& bytes, BookRecord& rec,
                            std::string& error, std::string& version) {
  std::string line;
  while (in.ReadLine(line)) {
    if (line == "---Version") {
      std::string v;
      if (in.ReadLine(v)) version = v;
    } else if (line == "-=-BKData") {
      SectionResult r = ReadSection(in, rec.BKData, kBookCells - 1, -1);
      if (!r.ok()) return Fail(error, r.error);
      rec.plain = rec.BKData[6] == "True";
    } else if (line == "-=-Remailers") {
      if (!ReadListSection(in, rec.remailers, error)) return BookReadStatus::Failed;
    } else if (line == "-=-RemDirect") {
      SectionResult r = ReadSection(in, rec.RemDirect, kBookCells - 1, -1);
      if (!r.ok()) return Fail(error, r.error);
    } else if (line == "-=-Attach") {
      if (!ReadListSection(in, rec.attach, error)) return BookReadStatus::Failed;
    } else if (line == kBookTextMarker) {
      TakeText(bytes, in.Position(), rec);
      break;
    }
  }
  return BookReadStatus::Read;
}

// --- the older layout ---

class OlderReader {
 public:
  OlderReader(LineReader& in, BookRecord& rec, std::string& error)
      : in_(in), rec_(rec), error_(error) {}

  // The next line of a section; false (with the error) at the end of the file.
  bool Next(std::string& line) {
    if (in_.ReadLine(line)) return true;
    error_ = "the book ends inside a section";
    return false;
  }

  bool Settings() {
    std::string line;
    while (Next(line)) {
      if (line == kOlderPartEnd) return true;
      std::string word = Trim(line);
      if (word == "Mix")
        rec_.BKData[1] = "1";
      else if (word == "Rename")
        rec_.BKData[13] = "True";
      else if (word == "Split")
        rec_.BKData[2] = "78";
      else if (word == "AutoTest")
        rec_.notices.push_back(403);
    }
    return false;
  }

  bool Headers() {
    static const std::pair<const char*, int> kCells[] = {
        {"To", 25}, {"CC", 26}, {"BCC", 27}, {"From", 28}, {"Nym-Commands", 30}, {"Subject", 29}};
    std::string line, name, value;
    for (;;) {
      if (!Next(line)) return false;
      if (line == kOlderPartEnd) break;
      if (!SplitHeader(line, name, value)) continue;
      for (const auto& [n, cell] : kCells)
        if (name == n) rec_.BKData[static_cast<std::size_t>(cell)] = value;
    }
    // Two slots follow: a marker line, or a header name and its value.
    for (int slot = 0; slot < 2; ++slot) {
      if (!Next(name)) return false;
      if (name == kOlderPartEnd) continue;
      if (!Next(value)) return false;
      rec_.BKData[31] += name + " " + value + "\r\n";
    }
    return true;
  }

  bool ExtraHeaders() {
    std::string line;
    while (Next(line)) {
      if (line == kOlderPartEnd) return true;
      if (!line.empty()) rec_.BKData[31] += line + "\r\n";
    }
    return false;
  }

  bool Remailers() {
    std::string line;
    rec_.remailers.clear();
    while (Next(line)) {
      if (line == kOlderPartEnd) {
        rec_.remailers.emplace_back();
        return true;
      }
      if (rec_.remailers.size() >= kMaxHops) {
        error_ = "the book holds more than 50 hops";
        return false;
      }
      std::size_t hop = rec_.remailers.size();
      rec_.remailers.push_back(line.substr(0, line.find(' ')));
      rec_.RemDirect[hop] = HopDirectives(line);
    }
    return false;
  }

  bool Chains() {
    std::string line;
    if (!Next(line)) return false;
    rec_.BKData[0] = line;
    return true;
  }

  bool Attachments() {
    std::string line;
    rec_.attach.clear();
    while (Next(line)) {
      if (line == kOlderPartEnd) {
        rec_.attach.emplace_back();
        return true;
      }
      if (rec_.attach.size() >= kMaxAttachments) {
        error_ = "the book holds more than 51 attachments";
        return false;
      }
      std::string item = line.substr(0, line.find("     "));
      std::size_t encode = line.find("Encode");
      if (encode != std::string::npos) {
        std::string part = line.substr(encode, line.find("     ", encode) - encode);
        std::size_t colon = part.find(':');
        std::string name = colon == std::string::npos ? "" : Trim(part.substr(colon + 1));
        item += "     Encode: " + TranslatedEncoding(name);
      }
      if (line.find("Encrypt") != std::string::npos) rec_.BKData[41] = "1";
      if (line.find("Sign") != std::string::npos) rec_.BKData[42] = "1";
      rec_.attach.push_back(item);
    }
    return false;
  }

  bool Archive() {
    std::string line, name, value;
    while (Next(line)) {
      if (line == kOlderPartEnd) return true;
      if (!SplitHeader(line, name, value)) continue;
      if (name == "ArchiveTo") rec_.BKData[36] = rec_.BKData[37] = value;
      if (name == "Mode" && SafeVal(value) == 1) rec_.BKData[34] = "True";
      if (name == "Mode" && SafeVal(value) == 2) rec_.BKData[35] = "True";
    }
    return false;
  }

  bool TextHeaders() {
    std::string line, name, value;
    while (Next(line)) {
      if (line == kOlderPartEnd) return true;
      if (!SplitHeader(line, name, value)) continue;
      if (name == "Encrypt") rec_.BKData[32] = value;
      if (name == "Sign") rec_.BKData[33] = value;
    }
    return false;
  }

  static std::string TranslatedEncoding(const std::string& name) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"UUEncode", "UUEncode"},  {"PGP Conv", "PGP Conv"},       {"PGP Armor", "MIME Auto"},
        {"None", "Text None"},     {"MIME TXT", "Text Auto"},      {"MIME JPG", "Base64"},
        {"MIME GIF", "Base64"},    {"MIME XXX", "Base64"},         {"MIME HTM", "Text HTML"},
        {"MIME ALT", "Text HTML"}, {"MIME 8Bit Text", "Text 8Bit"}};
    for (const auto& [from, to] : kNames)
      if (name == from) return to;
    return "MIME Auto";
  }

 private:
  // The directive text of one older hop line: the default of the chain type, then each piece.
  std::string HopDirectives(const std::string& line) const {
    std::string directives = rec_.BKData[SafeVal(rec_.BKData[1]) == 1 ? 8 : 7];
    bool next = false;
    std::size_t at = line.find(kPieceStart);
    while (at != std::string::npos) {
      std::size_t start = at + sizeof(kPieceStart) - 1;
      at = line.find(kPieceStart, start);
      std::string piece =
          line.substr(start, at == std::string::npos ? std::string::npos : at - start);
      piece = piece.substr(0, piece.find("::"));
      for (const char* hop : {"Remail-To", "Encrypt-To", "Remix-To"})
        if (ContainsNoCase(piece, hop)) {
          piece = std::string(hop) + ": $next";
          next = true;
          break;
        }
      SetHeaderLine(directives, piece);
    }
    if (next) SetHeaderLine(directives, "Anon-To: ");
    return directives;
  }

  LineReader& in_;
  BookRecord& rec_;
  std::string& error_;
};

BookReadStatus ParseOlder(LineReader& in, const std::string& bytes, BookRecord& rec,
                          std::string& error) {
  rec.BKData[7] = "Anon-To: $final\r\nAnon-To: $next\r\n";
  rec.BKData[8].clear();
  rec.BKData[5] = "True";
  OlderReader older(in, rec, error);
  std::string line;
  while (in.ReadLine(line)) {
    bool ok = true;
    if (line == "---Settings")
      ok = older.Settings();
    else if (line == "---Headers")
      ok = older.Headers();
    else if (line == "---X-Headers")
      ok = older.ExtraHeaders();
    else if (line == "---Remailers")
      ok = older.Remailers();
    else if (line == "---Chains")
      ok = older.Chains();
    else if (line == "---Attachments")
      ok = older.Attachments();
    else if (line == "---Archive")
      ok = older.Archive();
    else if (line == kBookTextMarker) {
      if (!older.TextHeaders()) return BookReadStatus::Failed;
      TakeText(bytes, in.Position(), rec);
      return BookReadStatus::Read;
    }
    if (!ok) return BookReadStatus::Failed;
  }
  rec.notices.push_back(102);
  return BookReadStatus::Read;
}

// 2.1.x and later keep the archive type in cell 45; older books convert cells 34 to 37.
bool KeepsArchiveType(const std::string& version) {
  double v = SafeVal(version);
  return v >= 2.1 && (v != SafeVal(std::string("2.1")) ||
                      SafeVal(version.size() > 4 ? version.substr(4, 1) : "") != 0);
}

bool ConvertArchiveType(BookRecord& rec, const std::string& version, std::string& error) {
  auto& c = rec.BKData;
  if (KeepsArchiveType(version)) {
    double type = SafeVal(c[45]);
    if (type > kLastArchiveType) c[45].clear();
    if (type < -1) {
      error = "the archive type " + c[45] + " is not one of the list";
      return false;
    }
    return true;
  }
  int type;
  if (c[34] != "True" && c[35] != "True")
    type = Trim(c[36]).empty() ? 0 : 3;
  else if (Trim(c[37]).empty())
    type = 0;
  else
    type = c[34] == "True" ? 5 : 6;
  c[45] = SignPosition(type);
  c[34].clear();
  c[35].clear();
  return true;
}

// Values the window's controls refuse: the read fails rather than the window.
bool CheckControlValues(const BookRecord& rec, std::string& error) {
  double encoding = SafeVal(rec.BKData[40]);
  if (encoding < -1 || encoding > kLastEncoding || encoding != std::floor(encoding)) {
    error = "the attachment encoding " + rec.BKData[40] + " is not one of the list";
    return false;
  }
  for (int cell : {41, 42, 43}) {
    double v = SafeVal(rec.BKData[static_cast<std::size_t>(cell)]);
    if (v < 0 || v > 2 || v != std::floor(v)) {
      error =
          "the check box value " + rec.BKData[static_cast<std::size_t>(cell)] + " is not 0, 1 or 2";
      return false;
    }
  }
  return true;
}

}  // namespace

BookReadStatus ParseBook(const std::string& bytes, BookRecord& rec, std::string& error) {
  LineReader in(bytes);
  std::string first, version;
  in.ReadLine(first);
  BookReadStatus status;
  if (first == kBookMarker)
    status = ParseCurrent(in, bytes, rec, error, version);
  else if (first == kOlderBookMarker)
    status = ParseOlder(in, bytes, rec, error);
  else
    return BookReadStatus::NotABook;
  if (status != BookReadStatus::Read) return status;
  if (!ConvertArchiveType(rec, version, error) || !CheckControlValues(rec, error))
    return BookReadStatus::Failed;
  return BookReadStatus::Read;
}

bool ComposeBook(const BookRecord& rec, std::string& out, std::string& error) {
  int hops = static_cast<int>(rec.remailers.size()) - 1;
  int attachments = static_cast<int>(rec.attach.size()) - 1;
  if (hops > kMaxHops)
    error = "the chain holds more than 50 hops";
  else if (attachments > kMaxAttachments)
    error = "the book holds more than 51 attachments";
  if (!error.empty()) return false;
  out = std::string(kBookMarker) +
        "\r\nZorvel Message Book - DO NOT EDIT THIS FILE\r\nDelete this file at will.\r\n" +
        "---Version\r\n" + kBookVersion + "\r\n\r\n";
  error = WriteSection(out, rec.BKData, "BKData", kBookCells - 1, -1, false);
  if (error.empty() && hops > 0) {
    BookCells work{};
    std::copy(rec.remailers.begin(), rec.remailers.begin() + hops, work.begin());
    BookCells directives = rec.RemDirect;
    for (int i = hops; i < kBookCells; ++i) directives[static_cast<std::size_t>(i)].clear();
    error = WriteSection(out, work, "Remailers", hops - 1, -1, true);
    if (error.empty()) error = WriteSection(out, directives, "RemDirect", hops, -1, false);
  }
  if (error.empty() && attachments > 0) {
    std::vector<std::string> work(rec.attach.begin(), rec.attach.begin() + attachments);
    error = WriteSection(out, work, "Attach", attachments - 1, -1, true);
  }
  if (!error.empty()) return false;
  out += std::string(kBookTextMarker) + "\r\n" + rec.text;
  return true;
}

}  // namespace zvl
