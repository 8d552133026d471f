#pragma once
// The message header reader: tells what a file of a mail folder is (its kind), fills its
// MailIndexEntry from the headers, and for the message pane builds the header texts and hands
// over the open file at the first body line.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "mailstore/mail_index.h"

namespace zvl {

struct HeaderReadResult {
  // The message's own MIME headers (value after the colon, leading blanks removed).
  std::string contentType, transferEncoding, disposition;
  // What a program-made pseudo-sender line says about the message's decryption: the local
  // part "tag.c&p" of a decrypted or reassembled message, " #word.n" for an enumeration of
  // reply blocks; empty otherwise.
  std::string pseudoSenderTag;
  // Display mode: every header line as in the file, and the short header block.
  std::string fullHeaderText, shortHeaderText;
  // Display mode: the file, open at the first body line (null when not opened, or closed
  // because it is no message). Classification mode: always null.
  std::unique_ptr<std::ifstream> file;
  bool missing = false;  // the entry's own file does not exist: nothing was read or changed
  bool failed = false;   // a read error; `error` says why and the entry's Kind is 0 again
  std::string error;
};

// What the reader needs of the viewer.
struct HeaderReaderContext {
  std::string folder;                       // the folder shown (CurrentMailFolder)
  const std::vector<std::string>* aliases;  // FromAliases: "match name" lines
};

// Reads `fileName` of the folder for `entry`. The entry changes only when `fileName` is its own
// file (names compared in upper case), not when it is the other file of an ".ML0"/".ML1" pair.
// `display`: build the header texts and keep the file open.
HeaderReadResult ReadMessageHeaders(const HeaderReaderContext& context, const std::string& fileName,
                                    MailIndexEntry& entry, bool display);

// The name a decoded From value is listed under: the quoted name, the name in parentheses,
// the name before "<", the address for "Anonymous ..."; the From alias whose match word the
// value contains (any case) wins over all of them. Alias lines without a blank are skipped.
std::string SenderDisplayName(const std::string& from, const std::vector<std::string>& aliases);

// The tag of a pseudo-sender line of the decryption pass or the reassembly; empty for others.
std::string PseudoSenderTagOf(const std::string& line);

// The From-alias lines of a settings text (Cnf 4,3): non-blank lines, at most 301.
std::vector<std::string> FromAliasLines(const std::string& setting);

// "From *@* *:*": the pseudo-sender form every writer of a message file uses.
bool IsPseudoSenderLine(const std::string& line);

}  // namespace zvl
