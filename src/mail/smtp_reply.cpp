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
  if (line.size() == 3) return r;
  if (line[3] != ' ' && line[3] != '-') return std::nullopt;
  r.last = line[3] == ' ';
  r.text = line.substr(4);
  return r;
}

void SmtpReplyReader::Feed(const std::string& bytes) {
  if (!error_.empty()) return;
  if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  buffer_ += bytes;
}

bool SmtpReplyReader::NextLine(std::string& line) {
  std::size_t nl = buffer_.find('\n', pos_);
  if (nl == std::string::npos) {
    if (buffer_.size() - pos_ > MaxLine) error_ = "reply line too long";
    return false;
  }
  std::size_t end = nl;
  if (end > pos_ && buffer_[end - 1] == '\r') --end;
  if (end - pos_ > MaxLine) {
    error_ = "reply line too long";
    return false;
  }
  line.assign(buffer_, pos_, end - pos_);
  pos_ = nl + 1;
  return true;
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
      pending_ = {};
      return true;
    }
    if (pending_.lines.size() >= MaxLines) {
      error_ = "reply too long";
      break;
    }
  }
  return false;
}

void SmtpReplyReader::Clear() {
  buffer_.clear();
  pos_ = 0;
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
