#pragma once
// Turning a received message into a reply or a follow-up in a book window: the header block
// of the answered message fills the To field, the Subject and the message headers; its body
// goes into the message text, quoted and under a reply heading. Paste As Quote quotes the
// clipboard's text with no headers and no heading.
#include <string>

#include "book/book_document.h"

namespace zvl {

// The answered message, read from its bytes. The message is a stranger's: any bytes parse.
struct QuotedMessage {
  bool hasHeaders = false;  // a line with a colon was read before the body
  std::string from, replyTo, authorAddress, subject, newsgroups, followupTo, xNoArchive;
  std::string messageId, references, inReplyTo, date;
  // The body as it will be quoted: CR LF line ends, no trailing line breaks, a PGP receipt
  // notice and what follows it cut off.
  std::string body;
};

// Reads the header block and the body of a message. Lines end with CR LF or LF.
QuotedMessage ParseQuotedMessage(const std::string& bytes);

// The values a reply takes from the answered message.
struct ReplyValues {
  std::string address;     // Author-Address (decoded), else Reply-To, else From
  std::string subject;     // "Re: " in front unless it begins with "re:"
  std::string newsgroups;  // Followup-To, else Newsgroups; " " when empty
  std::string
      references;  // References, In-Reply-To and Message-ID, at most 256 characters; " " when empty
};
ReplyValues MakeReplyValues(const QuotedMessage& m);

// The reply heading `heading` with its "$" variables filled in and a line break after it;
// the empty text for an empty heading or "<< NONE >>".
std::string ExpandReplyHeading(const std::string& heading, const QuotedMessage& m,
                               const ReplyValues& v);

// Sets the header line "Name: value" in a header text as the header picker writes it: the
// name's line (found without regard to case) replaced and further ones removed, else the line
// appended; every line ends with CR LF. A line without a colon, or whose name holds a blank,
// changes nothing.
void WriteHeaderLine(std::string& headers, const std::string& line);

// Quotes a message into the book. Mode 0 reply and 1 follow-up to the text `source` (the
// clipboard's); mode 2 reply and 3 follow-up to the message file at path `source`.
void QuoteMessage(BookDocument& doc, const std::string& source, int mode);

// The Message menu's Reply To Clipboard (0) and Follow-Up Clipboard (1).
void MnuReplyClick(BookDocument& doc, int index);

// The Edit menu's Paste As Quote: the clipboard's text, quoted, in place of the selection.
void PasteAsQuote(BookDocument& doc);

// Text with every lone LF made CR LF (clipboard texts come with LF line ends).
std::string WithCrLf(const std::string& text);

}  // namespace zvl
