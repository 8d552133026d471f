// The header parse of a message answered with a reply: the message is a stranger's. The input
// is parsed, turned into reply values and a heading, and quoted into a book as a reply and as
// a follow-up.
#include "bookwin/reply_quote.h"
#include "core/cnf_cells.h"
#include "core/state.h"
#include "core/util_text.h"
#include "fuzz_support.h"

// The parsed message feeds the reply values and heading, while QuoteMessage starts again from the
// raw bytes, so the two halves share only the input and the global state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  const zvl::QuotedMessage m = zvl::ParseQuotedMessage(bytes);
  const std::string& body = m.body;
  if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0 &&
      bytes.find("~~~") == std::string::npos)
    zvl::fuzz::Fail("the body ends with a line break");
  const zvl::ReplyValues v = zvl::MakeReplyValues(m);
  if (v.references.empty() || v.references.size() > 256)
    zvl::fuzz::Fail("references out of bounds");
  // One blank as the whole value passes; "a b" fails.
  if (v.newsgroups.find(' ') != std::string::npos && v.newsgroups != " ")
    zvl::fuzz::Fail("a blank in the groups");
  // The result is dropped, so only the expansion itself is exercised. $newsgroup and $date are
  // also the beginnings of $newsgroups and $datetime.
  zvl::ExpandReplyHeading(
      "$newsgroups $newsgroup $datetime $date $address $from $name $message-id $subject", m, v);

  auto& books = zvl::St().Cnf[zvl::CnfSec::Books];
  books[zvl::CnfBooks::QuotePrompt] = "False";
  books[zvl::CnfBooks::QuoteAlways] = "True";
  books[zvl::CnfBooks::QuoteChars] = "> ";
  books[zvl::CnfBooks::NewsReplyHeading] = "In $newsgroup, $name wrote:";
  for (int mode : {0, 1}) {
    zvl::BookDocument doc;
    doc.cboTo[0] = mode == 1 ? "post: x" : "";
    // The old headers carry a lower-case references line and no final line break, so the checks
    // below see whether the one is replaced and the other added.
    doc.txtHeaders[0] = "references: old\r\nX: y";
    zvl::QuoteMessage(doc, bytes, mode);
    const std::string& h = doc.txtHeaders[0];
    if (h.size() < 2 || h.compare(h.size() - 2, 2, "\r\n") != 0)
      zvl::fuzz::Fail("headers without a last line break");
    int references = 0;
    // Eleven characters is the length of "references:", compared without regard to case: an old
    // line kept beside a new one counts 2, one removed without a successor 0.
    for (const auto& line : zvl::fuzz::Lines(h))
      if (zvl::Lower(line.substr(0, 11)) == "references:") ++references;
    if (references != 1 || h.rfind("references: old", 0) == 0)
      zvl::fuzz::Fail("References not written exactly once");
    if (doc.selStart != doc.rtbMessage.size()) zvl::fuzz::Fail("the caret is not after the quote");
  }
  return 0;
}
