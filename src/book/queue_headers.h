#pragma once
// The clean-up of a book's extra header lines for a queueing run.
#include <string>

#include "book/queue_run.h"

namespace zvl {

// Rewrites the lines of `headerText` into run.HeaderLines: a line without ":" becomes a
// continuation line (asking first when it does not begin with a blank), an empty value drops
// its line, a value with 8-bit characters becomes RFC 2047 encoded words, Newsgroups values
// lose their blanks. With `mixChainWithHops` and no nym, a line over 79 characters moves to
// run.MovedHeaders for an old Mixmaster exit, else is questioned once per run when capability
// warnings are on. A lone CR or LF ends a line as CR LF does, so no value can carry a line
// break into the mail header. Silent when the user cancelled a question.
// True when the value holds a character of BinaryChars (or any byte above 127, 0 or 26).
bool HasBinaryChar(const std::string& value);

StageOutcome CleanExtraHeaders(QueueRun& run, const std::string& headerText, bool mixChainWithHops);

}  // namespace zvl
