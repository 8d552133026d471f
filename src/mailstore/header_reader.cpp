/*
 * Fills a message list entry from the headers and first body lines of its file and, for display,
 * gathers the header texts. ReadMessageHeaders checks the entry's file, resets the entry and
 * passes ML0 and ML1 files to ReadMessageFile; other files are described by their extension alone.
 * ReadMessageFile works through one stream in a fixed order: first line, header block, then short
 * searches of the body that each return to its start. The entry is filled just when the file read
 * is its own, though a failure resets its kind in either case. For display, the open stream is
 * handed to the caller in the result.
 */
#include "mailstore/header_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/codecs.h"
#include "core/language.h"
#include "core/mail_date.h"
#include "core/markers.h"
#include "core/util_date.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/message_body.h"

namespace zvl {

namespace {

constexpr int kArmourLookAhead = 15;  // body lines searched for a PGP armour line
constexpr int kNoticeLookAhead = 5;   // body lines searched for a nym server's notice
constexpr int kNoticeLineLimit = 20;  // body lines read in all for a notice

// Case-sensitive match where "*" stands for any run of characters.
bool Like(const std::string& text, const std::string& pattern) {
  // A mismatch goes back to the last "*" and lets it take one more character. For "abcb" against
  // "*b", the first "b" fits but text remains, so the star grows to "abc" and the last "b"
  // completes the match.
  std::size_t t = 0, p = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p, ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::size_t FindNoCase(const std::string& text, const std::string& what, std::size_t from = 0) {
  return Lower(text).find(Lower(what), from);
}

// Lines as the file holds them, CR LF or LF ended; `at` is where the line began.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}
  // The position is noted before reading so that Unread() can return to it. A last line without a
  // line end still counts as a line; false means the end or a read error.
  bool Next(std::string& line) {
    at_ = in_.tellg();
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  // Back to the start of the line read last.
  void Unread() { SeekTo(at_); }
  std::streampos Here() { return in_.tellg(); }
  void SeekTo(std::streampos pos) {
    // Reading past the end leaves the fail flag set, and seekg() does nothing while it is set, so
    // the flags are cleared first.
    in_.clear();
    in_.seekg(pos);
  }

 private:
  // Borrowed, so the stream must outlive the reader.
  std::istream& in_;
  std::streampos at_{};
};

// The flags tell an empty Subject or From from a missing one. If a header is repeated, the last
// one wins.
struct Headers {
  std::string subject, to, cc, bcc, newsgroups, date, from;
  bool hasSubject = false, hasFrom = false;
};

void SetFileFacts(const std::string& path, MailIndexEntry& e) {
  // If stat() fails the entry keeps its values. The received date is the file's modification time,
  // and sizes above INT32_MAX are capped there, not wrapped.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  e.ReceivedDate = DateFromUnix(st.st_mtime);
  e.Size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(st.st_size);
}

std::string Extension(const std::string& name) {
  // Upper case, without the dot: "a.b.ml1" gives "ML1", and a name without a dot gives an empty
  // string.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Upper(name.substr(dot + 1));
}

// The enumeration form: "From " + EnumSenderPrefix + n + ".RBE." + word + ... The layer count
// is the number right after the placeholder (the conventional count).
std::string EnumerationTag(const std::string& line) {
  // The line must start with "From " (5 characters) and EnumSenderPrefix, as the caller has
  // checked. If "3", the marker and "abc.x" follow, the result is " #abc.3"; without the marker it
  // is ".3".
  const std::string afterPrefix = line.substr(5 + std::strlen(EnumSenderPrefix));
  const long n = static_cast<long>(SafeVal(LeftOf(afterPrefix, ".")));
  std::string prefix;
  const std::size_t rbe = line.find(EnumValueMarker);
  if (rbe != std::string::npos) {
    std::string word = line.substr(rbe + std::strlen(EnumValueMarker));
    word = LeftOf(LeftOf(word, " "), ".");
    prefix = " #" + word;
  }
  return prefix + "." + std::to_string(n);
}

// Takes the first header line already read and goes on until an empty line or the end of the file,
// leaving the reader at the body. Lines without a colon matter just for the full header text.
void ReadHeaderBlock(LineReader& r, std::string line, bool display, HeaderReadResult& out,
                     Headers& h) {
  while (true) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const std::string name = Lower(Trim(line.substr(0, colon)));
      std::string value = line.substr(colon + 1);
      // Leading spaces are dropped, and a value of nothing but spaces becomes empty: "Subject:
      // Hi" gives the name "subject" and the value "Hi".
      value.erase(0, value.find_first_not_of(' ') == std::string::npos
                         ? value.size()
                         : value.find_first_not_of(' '));
      if (display) out.fullHeaderText += line + "\r\n";
      // What the list and the short header block show is UTF-8: 8-bit bytes that are not
      // (an unencoded ISO-8859-1 Subject, say) are read as ISO-8859-1.
      const std::string shown = DisplayText(value);
      if (name == "subject")
        h.subject = DecodeHeaderWords(shown), h.hasSubject = true;
      else if (name == "to")
        h.to = shown;
      else if (name == "cc")
        h.cc = shown;
      else if (name == "bcc")
        h.bcc = shown;
      else if (name == "newsgroups")
        h.newsgroups = shown;
      else if (name == "from")
        h.from = DecodeHeaderWords(shown), h.hasFrom = true;
      else if (name == "date")
        h.date = shown;
      else if (name == "content-transfer-encoding")
        out.transferEncoding = value;
      else if (name == "content-disposition")
        out.disposition = value;
      else if (name == "content-type") {
        out.contentType = value;
        // One folded continuation line is joined (the boundary often sits there).
        std::string next;
        // The next line has to be read to see whether it is a continuation. If it is not, Unread()
        // puts it back so that the loop handles it as a header of its own.
        if (r.Next(next)) {
          if (!next.empty() && (next[0] == ' ' || next[0] == '\t'))
            out.contentType += next;
          else
            r.Unread();
        }
      }
    } else if (display) {
      if (Trim(line).empty()) return;  // a line of blanks ends the block on screen
      out.fullHeaderText += line + "\r\n";
    }
    // The test comes after the line has been handled, so the empty line is consumed and the next
    // read starts in the body.
    if (line.empty() || !r.Next(line)) return;
  }
}

std::string ShortHeaderText(const Headers& h) {
  std::string s;
  // Empty values leave no line, and the order is the one below, not the one in the file.
  auto add = [&](const char* label, const std::string& v) {
    if (!v.empty()) s += std::string(label) + v + "\r\n";
  };
  add("Subject: ", h.subject);
  add("To: ", h.to);
  add("CC: ", h.cc);
  add("Bcc: ", h.bcc);
  add("Newsgroups: ", h.newsgroups);
  add("Date: ", h.date);
  add("From: ", h.from);
  return s;
}

// Up to 15 body lines: an armour line makes the message kind 2.
void FindArmour(LineReader& r, MailIndexEntry& e) {
  std::string line;
  // The whole line has to match, its line end already removed. Without a match the kind is
  // unchanged. The reader is left further on, and the caller seeks back.
  for (int i = 0; i < kArmourLookAhead && r.Next(line); ++i) {
    if (line == "-----BEGIN PGP MESSAGE-----" || line == "-----BEGIN PGP SIGNED MESSAGE-----") {
      e.Kind = kind::PgpBlock;
      return;
    }
  }
}

// A nym server's delivery notice near the top of the body names the real recipient and subject.
void FindNymNotice(LineReader& r, MailIndexEntry& e) {
  std::string line;
  int read = 0;
  for (; read < kNoticeLookAhead && r.Next(line);) {
    ++read;
    if (line.find("under your pseudonym:") == std::string::npos) continue;
    const std::string mark =
        FindNoCase(line, "not remailed") != std::string::npos ? "!!!NAK" : "---Ack";
    bool subject = false;
    // The first Subject line is used, while a later "To: " line replaces an earlier one.
    while (read < kNoticeLineLimit && r.Next(line)) {
      ++read;
      if (StartsWith(line, "To: "))
        e.Sender = "To: " + DisplayText(line.substr(4));
      else if (!subject && StartsWith(line, "Subject: "))
        e.Subject = mark + ": " + DisplayText(line.substr(9)), subject = true;
    }
    // Without a Subject line the mark alone becomes the subject.
    if (!subject) e.Subject = mark;
    return;
  }
}

void ReadMessageFile(const std::string& path, const std::string& fileName,
                     const std::vector<std::string>& aliases, bool sameFile, bool display,
                     MailIndexEntry& e, HeaderReadResult& out) {
  // Failure to open and read errors are thrown as exceptions, which ReadMessageHeaders turns into
  // a failed result.
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) throw std::runtime_error(std::strerror(errno));
  LineReader r(*file);
  std::string line;
  while (r.Next(line) && line.empty()) {
  }
  // The first line that is not empty must look like a header with a name of two characters or
  // more, or be a pseudo sender line. "To: x" has its colon at 2 and passes; "a: b" has it at 1
  // and does not.
  const std::size_t colonBlank = line.find(": ");
  if ((colonBlank == std::string::npos || colonBlank < 2) && !IsPseudoSenderLine(line)) {
    if (sameFile) {
      e.Kind = kind::TextFile;
      e.Subject = Lang(LangId::NotAMessage) + ": " + fileName;
    }
    return;  // not a message: closed
  }
  // The first test that fits wins. The two pseudo sender forms set just the tag and leave the kind
  // at NotRead, so it is settled further down.
  if (sameFile && StartsWith(line, "From ")) {
    const std::string stem = PseudoDomainStem;
    if (StartsWith(line, std::string("From ") + EnumSenderPrefix))
      out.pseudoSenderTag = EnumerationTag(line);
    else if (Like(line, "From *" + stem + "* *:*"))
      out.pseudoSenderTag = PseudoSenderTagOf(line);
    else if (StartsWith(line, std::string("From ") + ArchiveSenderAddress))
      e.Kind = kind::SentArchive;
    else if (StartsWith(line, std::string("From ") + NntpSenderPrefix))
      e.Kind = kind::News;
  }
  Headers h;
  // The first line is passed in because it is already read. A "From " line with a time in it is
  // cut at the time's colon, so its name is not "from" and it does not replace the From header.
  ReadHeaderBlock(r, line, display, out, h);
  if (sameFile) {
    if (h.hasSubject) e.Subject = h.subject;
    if (h.hasFrom) e.Sender = SenderDisplayName(h.from, aliases);
    if (!h.date.empty()) e.SentDate = ParseMailDate(h.date);
    // Comes after the From header on purpose: a sent message lists its recipient in place of its
    // sender.
    if (e.Kind == kind::SentArchive) e.Sender = "To: " + h.to;
  }
  if (display) out.shortHeaderText = ShortHeaderText(h);
  const std::streampos body = r.Here();
  if (sameFile) {
    // ML1 overrides the kind found so far. News is searched for armour too and stays News if there
    // is none; SentArchive skips both body searches.
    if (Extension(fileName) == "ML1") {
      e.Kind = kind::Decrypted;
    } else if (e.Kind == kind::NotRead || e.Kind == kind::News) {
      // Set before the search, so that Received remains if FindArmour finds nothing.
      if (e.Kind == kind::NotRead) e.Kind = kind::Received;
      FindArmour(r, e);
      r.SeekTo(body);
    }
    // A message just marked as a PGP block is not searched for a notice.
    if (e.Kind == kind::Received || e.Kind == kind::Decrypted) {
      FindNymNotice(r, e);
      r.SeekTo(body);
    }
  }
  // The line loops stop alike at the end and at a read error; bad() tells the two apart.
  if (file->bad()) throw std::runtime_error("read error");
  // The pointer moves, not the stream, so it stays open at its current position.
  if (display) out.file = std::move(file);
}

}  // namespace

bool IsPseudoSenderLine(const std::string& line) { return Like(line, "From *@* *:*"); }

std::string PseudoSenderTagOf(const std::string& line) {
  // The tag is the text between "From " and the "@"; a line that does not fit the pattern gives an
  // empty string.
  if (!Like(line, std::string("From *") + PseudoDomainStem + "* *:*")) return "";
  return Trim(LeftOf(line.substr(5), "@"));
}

std::vector<std::string> FromAliasLines(const std::string& setting) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Blank lines are dropped and do not count towards the limit of 301. For the last line, end is
  // the size, so start passes it and the loop ends.
  while (start <= setting.size() && lines.size() < 301) {
    std::size_t end = setting.find('\n', start);
    if (end == std::string::npos) end = setting.size();
    std::string line = setting.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Trim(line).empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string SenderDisplayName(const std::string& v, const std::vector<std::string>& aliases) {
  std::string name;
  const std::string trimmed = Trim(v);
  // A quoted name comes first, then one in parentheses, then the text before "<": "Help Desk"
  // comes from each of "Help Desk" <a@b>, a@b (Help Desk) and Help Desk <a@b>. If the closing mark
  // is missing, the rest of the value is taken.
  if (std::size_t q = v.find('"'); q != std::string::npos) {
    const std::size_t end = v.find('"', q + 1);
    name = v.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
  } else if (std::size_t p = v.find('('); p != std::string::npos) {
    const std::size_t end = v.find(')', p + 1);
    name = v.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
  } else if (!trimmed.empty() && trimmed[0] != '<' && v.find('<') != std::string::npos) {
    name = Trim(LeftOf(v, "<"));
  }
  // A name starting with "Anonymous" gives way to the address: Anonymous <x@y> yields x@y. Without
  // a "<" the whole value is used.
  if (StartsWith(name, "Anonymous")) {
    const std::size_t lt = v.find('<');
    name.clear();
    if (lt != std::string::npos) {
      const std::size_t gt = v.find('>', lt + 1);
      name = v.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
    }
  }
  if (name.empty()) name = v;
  const std::string lower = Lower(v);
  // An alias line is a match word, a blank and a name, and overrides the name found above. "x@y
  // Desk" gives "Desk" for each sender value containing x@y in any case; the first line that fits
  // wins.
  for (const auto& alias : aliases) {
    const std::size_t blank = alias.find(' ');
    if (blank == std::string::npos || blank == 0) continue;  // an empty match word fits everyone
    if (lower.find(Lower(alias.substr(0, blank))) != std::string::npos)
      return Trim(alias.substr(blank + 1));
  }
  return name;
}

HeaderReadResult ReadMessageHeaders(const HeaderReaderContext& ctx, const std::string& fileName,
                                    MailIndexEntry& e, bool display) {
  HeaderReadResult out;
  // fileName may differ from the entry's own file; then its headers are read for the result and
  // the entry is not filled from it.
  const bool sameFile = Upper(fileName) == Upper(e.FileName);
  const std::string ownPath = ctx.folder + "/" + e.FileName;
  struct stat st {};
  // The entry's own file is tested even when another one is read. An empty name would make the
  // path the folder itself. A missing file leaves the entry unchanged.
  if (e.FileName.empty() || ::stat(ownPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    out.missing = true;
    return out;
  }
  if (sameFile) {
    SetFileFacts(ownPath, e);
    // 0 stands for no date found; at the end it is replaced by the received date.
    e.SentDate = 0;
    e.Kind = kind::NotRead;
    e.Subject.clear();
    e.Sender.clear();
  }
  const std::string ext = Extension(fileName);
  // Static, so the reference below stays valid when the context has no aliases.
  static const std::vector<std::string> kNoAliases;
  const auto& aliases = ctx.aliases ? *ctx.aliases : kNoAliases;
  try {
    if (ext == "ML0" || ext == "ML1") {
      ReadMessageFile(ctx.folder + "/" + fileName, fileName, aliases, sameFile, display, e, out);
    } else if (sameFile) {
      e.Kind = ext == "TXT" ? kind::TextFile : kind::OtherFile;
      e.Subject = (ext == "TXT" ? "Text File: " : "File: ") + e.FileName;
    }
  } catch (const std::exception& ex) {
    // The caller gets no stream after a failure, and fields filled before it keep their values.
    // Returning here also skips the date fallback.
    out.file.reset();
    out.failed = true;
    out.error = ex.what();
    e.Kind = kind::NotRead;
    return out;
  }
  if (sameFile && e.SentDate == 0) e.SentDate = e.ReceivedDate;
  return out;
}

}  // namespace zvl
