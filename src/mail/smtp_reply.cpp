/*
 * Assembles SMTP replies from received bytes. Feed passes them to the line reader, and Next parses
 * each line and gathers the texts in pending_ until a last line completes the reply. The first
 * error stays in error_ and stops both until Clear.
 */
#include "mail/smtp_reply.h"

#include <cctype>

namespace zvl {

std::string SmtpReply::Text() const {
  std::string text = std::to_string(code);
  for (const auto& l : lines) {
    if (l.empty()) continue;
    text += ' ';
    text += l;
  }
  return text;
}

std::optional<SmtpReplyLine> ParseSmtpReplyLine(const std::string& line) {
  if (line.size() < 3) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
  SmtpReplyLine r;
  r.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  if (r.code < 200 || r.code > 599) return std::nullopt;
  // A bare "250" is a last line with empty text, as the defaults of SmtpReplyLine say.
  if (line.size() == 3) return r;
  if (line[3] != ' ' && line[3] != '-') return std::nullopt;
  r.last = line[3] == ' ';
  r.text = line.substr(4);
  return r;
}

void SmtpReplyReader::Feed(const std::string& bytes) {
  if (error_.empty()) lines_.Feed(bytes);
}

bool SmtpReplyReader::NextLine(std::string& line) {
  // Lines already cut are handed out first; a failure of the line reader shows only when none is
  // left.
  if (lines_.Next(line)) return true;
  if (lines_.Failed()) error_ = BoundedLineReader::FailureText();
  return false;
}

std::string SmtpReplyReader::Peek() const {
  if (!pending_.lines.empty()) return std::to_string(pending_.code) + " " + pending_.lines[0];
  return lines_.Peek();
}

bool SmtpReplyReader::Next(SmtpReply& reply) {
  std::string line;
  while (error_.empty() && NextLine(line)) {
    auto parsed = ParseSmtpReplyLine(line);
    if (!parsed) {
      error_ = "unexpected reply: " + line.substr(0, 200);
      break;
    }
    if (!pending_.lines.empty() && parsed->code != pending_.code) {
      error_ = "reply lines with different codes: " + line.substr(0, 200);
      break;
    }
    pending_.code = parsed->code;
    pending_.lines.push_back(std::move(parsed->text));
    if (parsed->last) {
      reply = std::move(pending_);
      // A moved-from reply has no dependable content, so it is reset before the next reply's first
      // line is compared with it.
      pending_ = {};
      return true;
    }
    // Checked after the last-line test, so a reply of exactly 200 lines passes, while 200 lines
    // without an end are an error.
    if (pending_.lines.size() >= MaxLines) {
      error_ = "reply too long";
      break;
    }
  }
  return false;
}

void SmtpReplyReader::Clear() {
  lines_.Clear();
  pending_ = {};
  error_.clear();
}

std::vector<std::string> SmtpExtensions(const SmtpReply& ehlo) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < ehlo.lines.size(); ++i) {
    std::string word;
    for (char c : ehlo.lines[i]) {
      if (c == ' ') break;
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (!word.empty()) out.push_back(word);
  }
  return out;
}

}  // namespace zvl
