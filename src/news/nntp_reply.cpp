#include "news/nntp_reply.h"

namespace zvl {

std::optional<NntpReply> ParseNntpReply(const std::string& line) {
  if (line.size() < 3) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
  if (line[0] < '1' || line[0] > '5') return std::nullopt;
  if (line.size() > 3 && line[3] != ' ') return std::nullopt;
  NntpReply r;
  r.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  if (line.size() > 4) r.text = line.substr(4);
  return r;
}

void NntpLineReader::Feed(const std::string& bytes) {
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  }
  buffer_ += bytes;
}

bool NntpLineReader::Next(std::string& line) {
  std::size_t end = buffer_.find('\n', pos_);
  if (end == std::string::npos) {
    if (pos_ > 0) {  // keep the partial line only
      buffer_.erase(0, pos_);
      pos_ = 0;
    }
    return false;
  }
  std::size_t stop = end > pos_ && buffer_[end - 1] == '\r' ? end - 1 : end;
  line.assign(buffer_, pos_, stop - pos_);
  pos_ = end + 1;
  return true;
}

void NntpLineReader::Clear() {
  buffer_.clear();
  pos_ = 0;
}

bool UnstuffBlockLine(std::string& line) {
  if (line == ".") return true;
  if (!line.empty() && line[0] == '.') line.erase(0, 1);
  return false;
}

}  // namespace zvl
