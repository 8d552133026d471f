// Importing messages into the mail folder shown.
#include "mailstore/message_import.h"

#include "core/language.h"
#include "core/mail_date.h"
#include "core/main_window_log.h"
#include "core/markers.h"
#include "core/message_box.h"
#include "core/message_file.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"
#include "platform/files.h"

namespace zvl {

namespace {

// The order matters: the dialog's 1-based filter index is mapped to a pass by FirstImportPass,
// with entry 3 for PGP and entry 4 for single files.
constexpr char kImportFilter[] =
    "All Files (*.*)|*.*|UNIX Message Files (*.*)|*.*|PGP Messages (*.*)|*.*|"
    "Single Message Files (*.*)|*.*";
constexpr char kPgpBegin[] = "-----BEGIN PGP MESSAGE-----";
constexpr char kPgpEnd[] = "-----END PGP MESSAGE-----";

// Searching backwards from position 0 can match only at the start, so the rest of a long line is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool Opens(const std::string& line, int pass) {
  return pass == importpass::Mailbox ? StartsWith(line, "From ") : StartsWith(line, kPgpBegin);
}

void SetStatus0(const std::string& text) { St().mainLog->SetViewerStatus(0, text); }

struct ImportFailure {
  std::string error;
};

// Writes one message file under a new stem in the folder shown.
void WriteMessageFile(const std::string& folder, const std::string& bytes) {
  const std::string path = folder + "/" + NewMessageStem(folder) + ".ML0";
  MessageFileWriter writer;
  std::string error;
  // Stops at the first step that fails, so a file whose write failed is not committed and the
  // exception carries that step's error.
  if (!writer.Open(path, false, error) || !writer.WriteOwn(bytes, error) || !writer.Commit(error))
    throw ImportFailure{error};
}

}  // namespace

std::vector<std::string> ImportLines(const std::string& bytes) { return AnyEndLines(bytes); }

std::vector<std::vector<std::string>> SplitImport(const std::vector<std::string>& lines, int pass) {
  std::vector<std::vector<std::string>> messages;
  if (pass == importpass::Single) {
    if (!lines.empty()) messages.push_back(lines);
    return messages;
  }
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    // With lines "From a", "x", "From b" the last one is added to the first message, giving one
    // message of three lines. A file holding only "From a" yields none.
    if (Opens(lines[i], pass) && !last) {
      messages.emplace_back();
      inside = true;
    }
    if (!inside) continue;
    // Added before the test for the end line, so the end line belongs to its message.
    messages.back().push_back(lines[i]);
    if (pass == importpass::Pgp && lines[i] == kPgpEnd) inside = false;
  }
  return messages;
}

int FirstImportPass(int filterIndex) {
  return filterIndex == 3   ? importpass::Pgp
         : filterIndex == 4 ? importpass::Single
                            : importpass::Mailbox;
}

std::string ImportedMessageFile(const std::vector<std::string>& lines, int pass, double date) {
  std::string out;
  // A mailbox message already begins with its own "From " line and headers; the other passes have
  // only content, so a header is made for them.
  if (pass != importpass::Mailbox) {
    out += PseudoSenderLine(ImportSenderAddress, date) + "\r\n";
    out += "From: Imported Message\r\n";
    out += "Date: " + FormatMailDate(0, date) + "\r\n\r\n";
  }
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

void ImportMessages(MailViewer& viewer) {
  auto& P = St().PData;
  const std::string remembered = P[PD::ImportPath];
  int filter = 1;
  const std::string path =
      ShowOpenDialog(SplitPath(remembered, 0), SplitPath(remembered, 1),
                     Lang(LangId::ImportMessages), 4100, kImportFilter, 1, filter);
  if (path.empty()) return;
  // Remembered before the file is read, so the next dialog starts there even if this import fails.
  P[PD::ImportPath] = path;
  // Taken once, so the whole import goes to one folder even if it changes while PumpEvents runs.
  const std::string folder = St().mailstore.CurrentMailFolder;
  viewer.Host().BusyPointer(true);
  try {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw ImportFailure{"Cannot read " + path};
    const auto lines = ImportLines(bytes);
    // Passes run from the chosen one upwards until one finds messages. Filter 1 tries mailbox,
    // then PGP, then, after a yes, the whole file; filter 4 goes straight to the whole file
    // without asking.
    for (int pass = FirstImportPass(filter); pass <= importpass::Single; ++pass) {
      SetStatus0(Lang(pass == importpass::Mailbox ? LangId::ReadingMailbox : LangId::ReadingPgp));
      viewer.Host().Refreshed();
      const auto messages = SplitImport(lines, pass);
      // One time serves the whole pass, so its messages share the same import date.
      const double now = SafeNow();
      for (std::size_t n = 0; n < messages.size(); ++n) {
        SetStatus0(Lang(LangId::ImportingMessage) + " " + std::to_string(n + 1) + "...");
        WriteMessageFile(folder, ImportedMessageFile(messages[n], pass, now));
      }
      if (!messages.empty()) break;
      if (pass == importpass::Pgp) {
        const int style = mb::YesNo | mb::Question | mb::DefaultButton1;
        const std::string ask =
            Lang(LangId::NoMessagesFoundIn) + " " + path + "\r" + Lang(LangId::AskImportWholeFile);
        if (MsgBox(ask, style, Lang(LangId::ImportMessages)) != mb::Yes) break;
      }
      PumpEvents();
    }
  } catch (const ImportFailure& f) {
    MsgBox(Lang(LangId::ImportFailed) + "\r\n" + f.error, mb::Critical, Lang(LangId::Error));
  }
  SetStatus0("");
  // Also reached after a failure, so messages written before it appear in the list.
  viewer.LoadMessageList(false);
  viewer.Host().BusyPointer(false);
}

}  // namespace zvl
