/*
 * Turns a received message into a reply in the book document. The bytes are parsed into known
 * header values and a body, from which the reply address, subject, newsgroups and references are
 * derived. QuoteMessage asks about quoting before it touches the fields, so a cancel leaves them
 * as they were; after that the fields are filled in either case, and the heading and the wrapped
 * body go in only when quoting is wanted. PasteAsQuote takes the short way: it wraps the clipboard
 * text without looking for headers.
 */
#include "bookwin/reply_quote.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bookwin/header_fields.h"
#include "core/address_helpers.h"
#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/text_wrap.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

// Compared byte for byte, CR LF included, so it can only be found in a body that has been through
// WithCrLf.
constexpr char kReceiptNotice[] =
    "\r\n~~~\r\nThis PGP signature only certifies the receipt and date of the message.\r\n";
constexpr std::size_t kReferencesLimit = 256;

// One line of the message: its text without the line end, and where the next line begins.
struct Line {
  std::string text;
  std::size_t next = 0;
};

// The next position is past pos whenever pos is inside the text, so reading loops come to an end.
// For "A: 1" CR LF "B" from 0 the text is "A: 1" and next is 6. A CR with no LF behind it stays in
// the text.
Line ReadLine(const std::string& bytes, std::size_t pos) {
  std::size_t lf = bytes.find('\n', pos);
  std::size_t end = lf == std::string::npos ? bytes.size() : lf;
  Line l;
  l.next = lf == std::string::npos ? bytes.size() : lf + 1;
  if (end > pos && bytes[end - 1] == '\r' && lf != std::string::npos) --end;
  l.text = bytes.substr(pos, end - pos);
  return l;
}

// A line that continues the header before it: begins with a blank (a tab does not count),
// holds no colon and is not blank.
bool Continues(const std::string& line) {
  return !line.empty() && line[0] == ' ' && line.find(':') == std::string::npos &&
         !Trim(line).empty();
}

// A lone CR left in a value would start a header line of the stranger's choosing in the
// reply's fields: it becomes a blank.
void Store(QuotedMessage& m, const std::string& name, std::string value) {
  std::replace(value.begin(), value.end(), '\r', ' ');
  // Names match in any case and others are dropped. When a header occurs twice the later value
  // replaces the earlier one.
  const std::string n = Lower(name);
  // Group lists lose their blanks, so "a.b, c.d" becomes "a.b,c.d" and can be cut at the comma.
  auto noBlanks = [](std::string v) { return ReplaceAll(v, " ", ""); };
  if (n == "from")
    m.from = value;
  else if (n == "reply-to")
    m.replyTo = value;
  else if (n == "author-address")
    m.authorAddress = value;
  else if (n == "subject")
    m.subject = value;
  else if (n == "newsgroups")
    m.newsgroups = noBlanks(value);
  else if (n == "followup-to")
    m.followupTo = noBlanks(value);
  else if (n == "x-no-archive")
    m.xNoArchive = value;
  else if (n == "message-id")
    m.messageId = value;
  else if (n == "references")
    m.references = value;
  else if (n == "in-reply-to")
    m.inReplyTo = value;
  else if (n == "date")
    m.date = value;
}

// Reads the header block from the start; returns where it ended.
std::size_t ReadHeaderBlock(const std::string& bytes, QuotedMessage& m) {
  // The block ends at the first blank line, which is consumed; other lines without a colon are
  // skipped. Input that starts with a blank line therefore has no headers.
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Line line = ReadLine(bytes, pos);
    pos = line.next;
    const std::size_t colon = line.text.find(':');
    if (colon == std::string::npos) {
      if (Trim(line.text).empty()) break;
      continue;
    }
    m.hasHeaders = true;
    std::string value = Trim(line.text.substr(colon + 1)), more;
    while (pos < bytes.size()) {
      const Line next = ReadLine(bytes, pos);
      // The line is only looked at here: pos moves past it once it is known to continue the value,
      // otherwise the outer loop reads it again as a header of its own.
      if (!Continues(next.text)) break;
      more += next.text + " ";
      pos = next.next;
    }
    more = Trim(more);
    if (!more.empty()) value = value.empty() ? more : Trim(value + " " + more);
    Store(m, Trim(line.text.substr(0, colon)), value);
  }
  return pos;
}

std::string Body(const std::string& bytes, const QuotedMessage& m, std::size_t pos) {
  // Without headers the whole input is body, counted from the start and not from pos, since the
  // block reader may have skipped lines of plain text.
  if (!m.hasHeaders) return WithCrLf(bytes);
  while (pos < bytes.size()) {
    const Line line = ReadLine(bytes, pos);
    // Blank lines before the text are dropped, but the first line keeps its indentation. It gets a
    // CR LF even if it had none, which ParseQuotedMessage takes off again at the end of the body.
    if (!Trim(line.text).empty()) return line.text + "\r\n" + WithCrLf(bytes.substr(line.next));
    pos = line.next;
  }
  return {};
}

// Any content other than "False" counts as on, an empty cell too.
bool NotFalse(CnfBooks::Item item) { return St().Cnf[CnfSec::Books][item] != "False"; }

int QuoteWidth(const BookDocument& doc) {
  // A width of zero, as from a cell that holds no number, means 80 columns.
  const int width = static_cast<int>(SafeVal(doc.BKData[2]));
  return width == 0 ? 80 : width;
}

// Whether to quote: 1 quote, 0 fill the fields only, -1 cancelled.
int AskQuote() {
  if (NotFalse(CnfBooks::QuotePrompt)) {
    const int answer =
        MsgBox(Lang(LangId::QuoteMessageTextReply), mb::YesNoCancel, Lang(LangId::Reply));
    // Any answer but Yes and No counts as cancelled. With the prompt switched off, -1 cannot come
    // back.
    return answer == mb::Yes ? 1 : answer == mb::No ? 0 : -1;
  }
  return NotFalse(CnfBooks::QuoteAlways) ? 1 : 0;
}

// The text of a "$name" variable: the name in quotes, else in parentheses, else before "<".
std::string SenderName(const std::string& from) {
  const std::size_t quote = from.find('"');
  if (quote != std::string::npos) {
    const std::size_t end = from.find('"', quote + 1);
    // A missing closing mark takes the rest of the value; the parentheses below work the same way.
    return from.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
  }
  const std::size_t paren = from.find('(');
  if (paren != std::string::npos) {
    const std::size_t end = from.find(')', paren + 1);
    return from.substr(paren + 1, end == std::string::npos ? std::string::npos : end - paren - 1);
  }
  const std::size_t angle = from.find('<');
  // A value that begins with the bracket has no name before it and is returned whole.
  if (angle != std::string::npos && Trim(from).rfind('<', 0) != 0)
    return Trim(from.substr(0, angle));
  return from;
}

// The Date value without its time: "Tue, 15 Dec 2026 15:58:44 +0000" gives "Tue, 15 Dec 2026".
std::string DateOnly(const std::string& date) {
  const std::size_t colon = date.find(':');
  // The two characters before the first colon are the hour. In the example the colon is at 19, so
  // 17 characters stay and the blank at the end is trimmed. The test for 2 keeps the subtraction
  // from wrapping.
  if (colon == std::string::npos || colon < 2) return date;
  return TrimRight(date.substr(0, colon - 2));
}

std::string References(const QuotedMessage& m) {
  std::string refs = m.references;
  if (!m.inReplyTo.empty() && m.inReplyTo != refs) refs += " " + m.inReplyTo;
  // The quoted message's own id goes last, after the older ones.
  refs = refs.empty() ? m.messageId : refs + " " + m.messageId;
  if (refs.size() > kReferencesLimit) {
    // The newest ids stand at the end, so the last 256 characters are kept. If a closing bracket
    // comes before any opening one, the cut fell inside an id and that remnant is dropped; a cut
    // exactly at an id's start loses nothing more.
    refs = refs.substr(refs.size() - kReferencesLimit);
    const std::size_t close = refs.find('>'), open = refs.find('<');
    if (close != std::string::npos && (open == std::string::npos || close < open))
      refs = TrimLeft(refs.substr(close + 1));
  }
  return refs;
}

void FillFields(BookDocument& doc, const ReplyValues& v, const QuotedMessage& m, int mode) {
  const bool followUp = mode == 1 || mode == 3;
  std::string& to = doc.cboTo[0];
  // A follow-up keeps a To field that is already filled, so the posting prefix tested below can
  // survive; a plain reply overwrites it.
  if (!followUp || to.empty()) to = ExtractAddress(v.address);
  doc.txtSubject = v.subject;
  std::string& headers = doc.txtHeaders[0];
  const std::string lowerTo = Lower(to);
  // With a posting prefix in the To field the groups go there: "post: old" becomes "Post: a.b" for
  // the group a.b. The Newsgroups line is written with an empty value, which also replaces groups
  // left from before.
  if (followUp && lowerTo.rfind("anon-post-to:", 0) == 0) {
    to = "Anon-Post-To: " + v.newsgroups;
    WriteHeaderLine(headers, "Newsgroups: ");
  } else if (followUp && lowerTo.rfind("post:", 0) == 0) {
    to = "Post: " + v.newsgroups;
    WriteHeaderLine(headers, "Newsgroups: ");
  } else {
    WriteHeaderLine(headers, "Newsgroups: " + v.newsgroups);
  }
  WriteHeaderLine(headers, "References: " + v.references);
  // Only the value "yes", in any case, is carried over; otherwise a line already in the box stays.
  if (Lower(m.xNoArchive) == "yes") WriteHeaderLine(headers, "X-No-Archive: yes");
  // The Extra page's box shows the same headers.
  doc.txtHeaders[1] = headers;
  doc.dirty = true;
}

}  // namespace

// Adds a CR only where an LF has none before it, so text that already has CR LF comes out
// unchanged and a second pass does no harm. A lone CR is kept.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

QuotedMessage ParseQuotedMessage(const std::string& bytes) {
  QuotedMessage m;
  const std::size_t end = ReadHeaderBlock(bytes, m);
  std::string body = Body(bytes, m, end);
  // Each round takes off one CR LF and then the blanks before it, so closing lines that hold only
  // blanks go as well.
  while (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0)
    body = TrimRight(body.substr(0, body.size() - 2));
  const std::size_t notice = body.find(kReceiptNotice);
  // Keeps the CR LF the notice begins with and cuts off the rest of the body from there.
  if (notice != std::string::npos) body.resize(notice + 2);
  m.body = std::move(body);
  return m;
}

ReplyValues MakeReplyValues(const QuotedMessage& m) {
  ReplyValues v;
  const std::string author = ReplaceAll(ReplaceAll(m.authorAddress, " <DOT> ", "."), " <AT> ", "@");
  // The author address comes first, then Reply-To, then From.
  v.address = !author.empty() ? author : !m.replyTo.empty() ? m.replyTo : m.from;
  // "RE: x" stays as it is, while "x" becomes "Re: x" and an empty subject "Re: ".
  v.subject = Lower(m.subject.substr(0, 3)) == "re:" ? m.subject : "Re: " + m.subject;
  v.newsgroups = !m.followupTo.empty() ? m.followupTo : m.newsgroups;
  v.references = References(m);
  // An empty value becomes one blank, so users of these values must trim before testing for empty,
  // as QuoteMessage does when it picks the heading.
  if (v.newsgroups.empty()) v.newsgroups = " ";
  if (v.references.empty()) v.references = " ";
  return v;
}

std::string ExpandReplyHeading(const std::string& heading, const QuotedMessage& m,
                               const ReplyValues& v) {
  // No heading means no line at all, not even the CR LF added below.
  if (heading.empty() || heading == "<< NONE >>") return {};
  const std::string groups = Trim(v.newsgroups);
  // Replaced in this order, so a longer name must stand before one it begins with: with
  // "$newsgroup" first, "$newsgroups" would turn into the first group followed by an "s". The same
  // holds for "$datetime" and "$date".
  const std::pair<const char*, std::string> variables[] = {
      {"$newsgroups", groups},
      {"$newsgroup", Trim(v.newsgroups.substr(0, v.newsgroups.find(',')))},
      {"$datetime", m.date},
      {"$date", DateOnly(m.date)},
      {"$address", ExtractAddress(m.from)},
      {"$from", m.from},
      {"$name", SenderName(m.from)},
      {"$message-id", m.messageId},
      {"$messageid", m.messageId},
      {"$subject", m.subject}};
  std::string text = heading + "\r\n";
  for (const auto& [name, value] : variables) text = ReplaceAll(text, name, value);
  return text;
}

// Splits the line at its first colon for the function of the same name in header_fields.cpp. The
// name keeps the case given here; a line without a colon or with a blank inside the name changes
// nothing.
void WriteHeaderLine(std::string& headers, const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  const std::string name = Trim(line.substr(0, colon)) + ":";
  if (name.find(' ') != std::string::npos) return;
  WriteHeaderLine(headers, name, name + " " + TrimLeft(line.substr(colon + 1)));
}

void QuoteMessage(BookDocument& doc, const std::string& source, int mode) {
  // Each way out below puts this pointer back, and a new return has to do so too.
  const int pointer = doc.mousePointer;
  doc.mousePointer = 11;
  std::string bytes;
  // From mode 2 on, source is a file path; below that it is the message text itself.
  if (mode >= 2) {
    // Cleared so that an old error is not reported; if the read fails without setting errno, the
    // message is that of ENOENT.
    errno = 0;
    if (!ReadFileBytes(source, bytes)) {
      ErrorBox(source + ": " + std::strerror(errno ? errno : ENOENT));
      doc.mousePointer = pointer;
      return;
    }
  } else {
    bytes = source;
    for (char& c : bytes)
      if (c == '\0' || c == '\x1a') c = ' ';
  }
  const QuotedMessage m = ParseQuotedMessage(bytes);
  const int quote = AskQuote();
  if (quote < 0) {
    doc.mousePointer = pointer;
    return;
  }
  const ReplyValues v = MakeReplyValues(m);
  FillFields(doc, v, m, mode);
  if (quote == 1) {
    const std::string& prefix = St().Cnf[CnfSec::Books][CnfBooks::QuoteChars];
    const std::string quoted = WrapTextLines(m.body, QuoteWidth(doc), prefix);
    const auto headingCell =
        Trim(v.newsgroups).empty() ? CnfBooks::MailReplyHeading : CnfBooks::NewsReplyHeading;
    const std::string heading = ExpandReplyHeading(St().Cnf[CnfSec::Books][headingCell], m, v);
    // With the selection length at zero the quote is inserted at the caret and selected text is
    // not replaced. PasteAsQuote leaves the selection as it is.
    doc.selLength = 0;
    doc.ReplaceSelection(heading + quoted + "\r\n");
  }
  doc.mousePointer = pointer;
}

void MnuReplyClick(BookDocument& doc, int index) {
  // Index 1 is a follow-up, any other a plain reply. An empty clipboard is not stopped here, so
  // the question still comes and the fields are filled.
  QuoteMessage(doc, WithCrLf(St().clipboard->Text()), index == 1 ? 1 : 0);
}

void PasteAsQuote(BookDocument& doc) {
  const std::string text = WithCrLf(St().clipboard->Text());
  if (text.empty()) return;
  doc.ReplaceSelection(
      WrapTextLines(text, QuoteWidth(doc), St().Cnf[CnfSec::Books][CnfBooks::QuoteChars]));
}

}  // namespace zvl
