#include "mainwin/transmit.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/address_helpers.h"
#include "core/language.h"
#include "core/mail_date.h"
#include "core/main_window.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mainwin/queue_pair.h"
#include "platform/files.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

constexpr int kUnixSendRow = UserProfRow::UnixSend;
constexpr std::size_t kPiece = 1024;

// A step that failed: the failure exit takes over with its text.
struct TransmitFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadControl(const std::string& fileName) {
  const std::string path = QueuePairFile(fileName, ".Q0");
  std::string bytes;
  if (path.empty() || !ReadFileBytes(path, bytes))
    throw TransmitFailure(fileName + ".Q0: the file cannot be read");
  return bytes;
}

// The message's own header lines: from the first line that begins with "To: " to the end.
std::vector<std::string> HeaderBlock(const std::string& controlBytes) {
  auto lines = FileLines(controlBytes);
  std::size_t first = 0;
  while (first < lines.size() && lines[first].rfind("To: ", 0) != 0) ++first;
  return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()};
}

std::string HeaderName(const std::string& line) { return Lower(LeftOf(line, ":")); }

// The From line's value: the profile's From; for the UNIX profile its own From cell, and the
// first routed address only when that cell is empty.
std::string FromValue(int p) {
  const auto& prof = St().UserProf[static_cast<std::size_t>(p)];
  if (p != kUnixSendRow) return prof[SendCol::From];
  if (!Trim(prof[UnixCol::From]).empty()) return prof[UnixCol::From];
  return FileLines(prof[UnixCol::Addresses]).empty() ? std::string()
                                                     : FileLines(prof[UnixCol::Addresses])[0];
}

// The profile's header lines (From, Date, Reply-To, the additional lines), rewritten as sent.
std::vector<std::string> ProfileHeaders(int p, std::string& skip) {
  const auto& prof = St().UserProf[static_cast<std::size_t>(p)];
  std::string text =
      "From: " + FromValue(p) + kCrLf + "Date: " + FormatMailDate(0, SafeNow()) + kCrLf;
  if (p != kUnixSendRow && !prof[SendCol::ReplyTo].empty()) {
    text += "Reply-To: " + prof[SendCol::ReplyTo] + kCrLf;
    skip = "reply-to";
  }
  text += prof[6];
  std::vector<std::string> table;
  const long last = SplitLines(text, table, 100, false);
  std::vector<std::string> out;
  for (long i = 0; i <= last; ++i) {
    const std::string& line = table[static_cast<std::size_t>(i)];
    const auto colon = line.find(':');
    if (colon != std::string::npos)
      out.push_back(Trim(line.substr(0, colon)) + ": " + TrimLeft(line.substr(colon + 1)));
    else if (line[0] == ' ')
      out.push_back("     " + TrimLeft(line));
  }
  return out;
}

// Where the message goes: the SMTP connection, or the UNIX profile's file.
class Sink {
 public:
  explicit Sink(int p) : unix_(p == kUnixSendRow) {}
  bool Unix() const { return unix_; }

  void Open() {
    const auto& prof = St().UserProf[kUnixSendRow];
    std::string error;
    folderMode_ = prof[UnixCol::FolderMode] == "True";
    target_ = prof[UnixCol::Output];
    // Folder mode: a new message file, written under a noted name of its own and given its
    // name when whole, so neither a failure nor a crash leaves anything in the folder.
    bool opened = false;
    if (folderMode_) {
      const std::string folder = StripTrailingBackslash(target_);
      opened = out_.OpenNew(folder + "/" + NewMessageStem(folder, "ZVL", 4) + ".ML0", error);
    } else {
      opened = out_.Open(target_, true, error);
    }
    if (!opened) throw TransmitFailure(target_ + ": " + error);
  }
  void Own(const std::string& bytes) {
    std::string error;
    if (!out_.WriteOwn(bytes, error)) throw TransmitFailure(target_ + ": " + error);
  }
  // Message bytes: to the server, or into the file (escaped in a mailbox).
  void Message(const std::string& bytes) {
    if (!unix_) {
      auto& st = St();
      if (!st.mainwin.smtp) throw TransmitFailure(Lang(LangId::ServerNotAccepted));
      // An error while the data goes out (the connection lost) fails the write.
      st.mainwin.LastSmtpError = 0;
      st.mainwin.smtp->SmtpWriteData(bytes);
      if (st.mainwin.LastSmtpError != 0) throw TransmitFailure(Lang(LangId::ServerNotAccepted));
      return;
    }
    std::string error;
    if (!out_.WriteMessage(bytes, error)) throw TransmitFailure(target_ + ": " + error);
  }
  void Finish() {
    std::string error;
    if (!folderMode_) {
      Own("\r\n\r\n\r\n");
      if (!out_.Commit(error)) throw TransmitFailure(target_ + ": " + error);
      return;
    }
    if (!out_.Commit(error)) throw TransmitFailure(target_ + ": " + error);
  }

 private:
  bool unix_;
  bool folderMode_ = false;
  std::string target_;
  MessageFileWriter out_;  // an uncommitted write is taken back when the sink goes
};

void ShowProgress(long value, long max) {
  if (auto* m = Main()) {
    if (max > 0) m->barProgress.Max = max;
    m->barProgress.Value = value;
    m->barProgress.Visible = true;
    m->Changed();
  }
}

// The body in pieces of at most 1024 bytes, events pumped after each. An SMTP message stops at
// an abort (it is not ended anyway); the mailbox gets the whole message.
void SendBody(const std::string& fileName, Sink& sink) {
  const std::string path = QueuePairFile(fileName, ".Q1");
  std::ifstream body(path, std::ios::binary);
  if (path.empty() || !body) throw TransmitFailure(fileName + ".Q1: the file cannot be read");
  std::error_code ec;
  const auto size = static_cast<long>(fs::file_size(path, ec));
  ShowProgress(0, ec ? 0 : size);
  std::string piece(kPiece, '\0');
  long done = 0;
  while (body) {
    body.read(piece.data(), static_cast<std::streamsize>(kPiece));
    const auto got = static_cast<std::size_t>(body.gcount());
    if (got == 0) break;
    sink.Message(piece.substr(0, got));
    done += static_cast<long>(got);
    ShowProgress(done, 0);
    PumpEvents();
    auto* m = Main();
    if (!sink.Unix() && m && !m->cmdAbortTag.empty()) return;
  }
  if (body.bad()) throw TransmitFailure(fileName + ".Q1: the file cannot be read");
}

std::string AbortMark() {
  auto* m = Main();
  return m ? m->cmdAbortTag : std::string();
}

std::string Transmit(int index, int p, Sink& sink) {
  auto& st = St();
  const std::string fileName = st.mainwin.QueueList[static_cast<std::size_t>(index)].FileName;
  const std::string control = ReadControl(fileName);
  std::string recipients = QueuedRecipients(control);
  if (ReplaceAll(recipients, ",", "").empty()) return {};
  const auto& prof = st.UserProf[static_cast<std::size_t>(p)];
  if (!sink.Unix()) {
    std::string sender = ExtractAddress(prof[SendCol::EnvelopeSender]);
    if (sender.empty()) sender = ExtractAddress(prof[SendCol::ReplyTo]);
    if (sender.empty()) sender = ExtractAddress(prof[SendCol::From]);
    const std::string refused = AddressSMTP(recipients, sender);
    if (!refused.empty()) return refused;
  }
  std::string skip;
  std::vector<std::string> headers = ProfileHeaders(p, skip);
  for (const auto& line : HeaderBlock(control)) {
    if (line.empty()) continue;
    const std::string name = HeaderName(line);
    if (name == "bcc" || name == "date" || name == "from" || (!skip.empty() && name == skip))
      continue;
    headers.push_back(line);
  }
  std::string head;
  for (const auto& line : headers) head += line + kCrLf;
  head += kCrLf;
  if (sink.Unix()) {
    sink.Open();
    sink.Own(PseudoSenderLine(QueueDeliveryAddress, SafeNow()) + kCrLf);
    sink.Message(head);
  } else {
    for (const auto& line : headers) sink.Message(line + kCrLf);
    sink.Message(kCrLf);
  }
  SendBody(fileName, sink);
  if (sink.Unix()) sink.Finish();
  ShowProgress(0, 0);
  st.mainwin.LastSmtpError = 0;
  st.mainwin.LastSmtpErrorText.clear();
  if (auto* m = Main())
    SetStatus(m->barStat + "  (" + Lang(LangId::MessageSent) + ")", st.StatusText2);
  if (sink.Unix()) return {};
  if (!AbortMark().empty()) return AbortMark();
  // A message the server accepted went out, whatever was pressed meanwhile.
  if (st.mainwin.smtp->SmtpEndMessage() != 0 || !st.mainwin.LastSmtpErrorText.empty())
    throw TransmitFailure(Lang(LangId::ServerNotAccepted));
  return {};
}

}  // namespace

std::string QueuedRecipients(const std::string& controlBytes) {
  std::string recipients;
  for (const auto& line : HeaderBlock(controlBytes)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Lower(line.substr(0, colon));
    if (name == "to" || name == "cc" || name == "bcc")
      recipients += "," + TrimLeft(line.substr(colon + 1));
  }
  return recipients;
}

std::string TransmitQueuedMessage(int index, int profile) {
  auto& st = St();
  st.mainwin.LastSmtpErrorText.clear();
  ShowProgress(0, 0);
  Sink sink(profile);
  try {
    return Transmit(index, profile, sink);
  } catch (const std::exception& e) {
    if (!st.mainwin.LastSmtpErrorText.empty()) return st.mainwin.LastSmtpErrorText;
    const std::string what = e.what();
    return what.empty() ? Lang(LangId::ServerNotAccepted) : what;
  }
}

std::string AddressSMTP(std::string& recipients, const std::string& sender) {
  auto& st = St();
  auto& smtp = st.mainwin.smtp;
  st.mainwin.LastSmtpError = 0;
  st.mainwin.LastSmtpErrorText.clear();
  auto refused = [&st] {
    return st.mainwin.LastSmtpErrorText.empty() ? Lang(LangId::ServerNotAccepted)
                                                : st.mainwin.LastSmtpErrorText;
  };
  if (!smtp) return refused();
  const int r = smtp->SmtpSetSender(sender);
  if (r != 0 || st.mainwin.LastSmtpError != 0) return refused();
  recipients = Trim(recipients) + ",";
  std::size_t at = 0;
  for (auto comma = recipients.find(','); comma != std::string::npos;
       at = comma + 1, comma = recipients.find(',', at)) {
    const std::string piece = Trim(recipients.substr(at, comma - at));
    if (piece.empty()) continue;
    st.mainwin.LastSmtpError = 0;
    smtp->SmtpAddRecipient(ExtractAddress(piece));
    if (st.mainwin.LastSmtpError != 0) return refused();
  }
  return {};
}

}  // namespace zvl
