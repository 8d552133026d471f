/*
 * Cleans a book's extra header lines and stores them in the queueing run. The text gets uniform
 * line ends, is split into run.HeaderLines, and each line is then rewritten in place. A cancelled
 * question ends the work with Silent, leaving the later lines as they were split.
 */
#include "book/queue_headers.h"

#include "core/codecs.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/util_text.h"

namespace zvl {

namespace {

// Every lone CR or LF made a CR LF.
std::string CanonicalLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      // Skips the LF of a pair already written; otherwise it would count as a second line end.
      ++i;
    } else if (c == '\r' || c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool AskOkCancel(int text, int icon, int title) {
  return MsgBox(Lang(text), mb::OKCancel | icon, Lang(title)) == mb::OK;
}

}  // namespace

bool HasBinaryChar(const std::string& value) {
  const std::string& binary = St().BinaryChars;
  // Reading bytes as unsigned keeps those above 127 from turning negative and missing the first
  // test.
  for (unsigned char c : value)
    if (c >= 128 || c == 0 || c == 26 || binary.find(static_cast<char>(c)) != std::string::npos)
      return true;
  return false;
}

StageOutcome CleanExtraHeaders(QueueRun& run, const std::string& headerText,
                               bool mixChainWithHops) {
  std::string text = CanonicalLineEnds(headerText);
  std::vector<std::string> lines;
  const long last = SplitLines(text, lines, 1000, false);
  // last is an index, so the count is one more; -1 gives an empty list.
  run.HeaderLines.assign(lines.begin(), lines.begin() + (last + 1));
  const bool watchLength = run.Nym.empty() && mixChainWithHops;
  bool lengthAsked = false;
  for (auto& line : run.HeaderLines) {
    const std::size_t k = line.find(':');
    if (k == std::string::npos) {
      if (!line.empty() && line[0] != ' ' &&
          !AskOkCancel(LangId::ExtraHeaderLineNoColon, mb::Question, LangId::RemailerWarning))
        return StageOutcome::Silent;
      line = "    " + TrimLeft(line);
    } else {
      const std::string name = line.substr(0, k);
      std::string value = TrimLeft(line.substr(k + 1));
      if (value.empty()) {
        // A dropped line is emptied, not erased, so the list keeps its length during the loop.
        line.clear();
        continue;
      }
      if (HasBinaryChar(value)) value = EncodeHeaderWordQ(value);
      if (Lower(name) == "newsgroups") value = ReplaceAll(value, " ", "");
      line = Trim(name) + ": " + value;
    }
    // The length is that of the rewritten line, after any encoding: 79 characters pass, 80 do not.
    if (!watchLength || line.size() <= 79) continue;
    // Tested first, so an old exit moves the line without a question.
    if (run.OldMixExit) {
      run.MovedHeaders += line + "\r\n";
      line.clear();
    } else if (SafeVal(St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings]) == 1 &&
               !lengthAsked) {
      lengthAsked = true;
      if (!AskOkCancel(LangId::ExtraHeaderLineTooLong, mb::Question,
                       LangId::RemailerCapabilityWarning))
        return StageOutcome::Silent;
    }
  }
  return StageOutcome::Go;
}

}  // namespace zvl
