#include "incoming/decrypt_filing.h"

#include <stdexcept>
#include <vector>

#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "incoming/dedup_index.h"
#include "incoming/received_move.h"
#include "incoming/viewer_command.h"
#include "nym/message_classify.h"
#include "platform/files.h"

namespace zvl {

namespace {

// The index append failed. (The number the index error was first given belongs to the
// start-up notice of an unwritable program folder.)

DedupIndex NymIndex(const DecryptPass& pass) {
  return DedupIndex(pass.MailFolder + "/" + kNymIndexName, kNymIndexRetentionDays,
                    kNymIndexPrunedCell);
}

std::string Folder(const std::string& path) { return StripTrailingBackslash(SplitPath(path, 0)); }

bool IsTemporary(const std::string& path) { return Lower(SplitPath(path, 3)) == "tmj"; }

double RetrievalNumber(std::size_t item) { return SafeVal(St().Cnf[CnfSec::Retrieval][item]); }

// Appends the text to a mailbox file, escaped so that no line after the pseudo-sender line can
// pass for a message boundary, followed by two empty lines. Should a crash cut the append
// (which the next start takes back), that start queues the received file again.
void AppendToMailbox(const std::string& mailbox, const std::string& textFile,
                     const std::string& received) {
  std::string bytes;
  if (!ReadFileBytes(textFile, bytes)) throw std::runtime_error("cannot read " + textFile);
  // The first line is the pseudo-sender line; every other line is the message's, escaped by
  // the writer. The mailbox's old length is noted, so a killed append is cut off at the next
  // start.
  std::string first, rest;
  bool atFirst = true;
  for (const std::string& line : FileLines(bytes)) {
    (atFirst ? first : rest) += line + kCrLf;
    atFirst = false;
  }
  MessageFileWriter out;
  out.DecryptAgainIfCut(received);
  std::string error;
  if (!out.Open(mailbox, true, error) || !out.WriteOwn(first, error) ||
      !out.WriteMessage(rest, error) || !out.WriteOwn(std::string(kCrLf) + kCrLf, error) ||
      !out.Commit(error))
    throw std::runtime_error(mailbox + ": " + error);
}

// The decrypted copy is written under a noted name of its own (the folder may be any the
// reply block names), so a crash leaves no decrypted text under a name no window shows: the
// next start removes the copy and queues the received file again.
void CopyOrThrow(const std::string& from, const std::string& to, const std::string& received) {
  std::string error;
  if (!CopyMessageFile(from, to, error, true, received))
    throw std::runtime_error(to + ": " + error);
}

// Step 2: a tagged message goes where its reply block says; its entry is stamped later.
void RouteByTag(DecryptPass& pass, const std::string& tag, std::string& folder,
                std::string& mailbox) {
  auto& entries = pass.Table.Entries;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].Tag != tag) continue;
    const std::string& dest = entries[k].Destination;
    if (dest.rfind("file:", 0) == 0)
      mailbox = dest.substr(5);
    else if (!dest.empty())
      folder = StripTrailingBackslash(dest);
    if (k < pass.Table.Matched.size()) pass.Table.Matched[k] = true;
    return;
  }
}

}  // namespace

bool IsDuplicateMessage(DecryptPass& pass, const std::string& id) {
  if (pass.PassMessageIds.find(id + kCrLf) != std::string::npos) return true;
  std::string error;
  const bool found = NymIndex(pass).Contains(id, error);
  if (!error.empty()) throw std::runtime_error(error);
  return found;
}

void AppendDedupBlock(const DecryptPass& pass) {
  std::string error;
  if (!NymIndex(pass).Append(pass.PassMessageIds, error))
    LogEvent(Lang(LangId::NymIndexAppendFailed) + kCrLf + "      " + error, 4, true, true);
}

void FileDecryptedMessage(DecryptPass& pass, const DecryptFileState& file) {
  auto& st = St();
  const std::string& queued = file.QueuedFile;
  std::string mailbox;
  std::string folder = IsTemporary(queued) ? pass.InboxFolder : Folder(queued);
  if (file.Partial)
    folder = pass.PartsFolder;
  else if (file.Tag != "Unknown")
    RouteByTag(pass, file.Tag, folder, mailbox);
  if (RetrievalNumber(CnfRetrieval::TrashNymDuplicates) == 1 && !file.MessageId.empty() &&
      !file.Partial) {
    if (IsDuplicateMessage(pass, file.MessageId)) {
      folder = pass.MailFolder + "/Trash/Duplicates";
      mailbox.clear();
    } else {
      pass.PassMessageIds += file.MessageId + kCrLf;
    }
  }
  if (!st.Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters].empty()) {
    bool isPgp = false, spam = false, part = false;
    ClassifyMessageFile(file.CurrentFile, isPgp, spam, part);
    if (spam) {
      folder = pass.MailFolder + "/Trash/Spam";
      mailbox.clear();
    }
  }
  if (!EnsureDirectory(folder)) folder = pass.InboxFolder;
  if (!mailbox.empty()) {
    AppendToMailbox(mailbox, file.CurrentFile, queued);
    return;
  }
  const std::string result = folder + "/" + SplitPath(queued, 2) + ".ML1";
  FileSystem& files = *pass.Files;
  CopyOrThrow(file.CurrentFile, result, queued);
  std::string ignored;
  AppendToFile(folder + "/" + NewMessageListName, result + kCrLf, ignored);
  if (Lower(Folder(result)) != Lower(Folder(queued)) && !IsTemporary(queued))
    MoveReceivedFile(files, pass.MailFolder, queued, Folder(result) + "/" + SplitPath(queued, 1));
  if (st.ViewerLoaded && Lower(folder) == Lower(st.mailstore.CurrentMailFolder))
    SendViewerCommand('F');
}

}  // namespace zvl
