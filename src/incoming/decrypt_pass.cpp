/*
 * Drains the decrypt queue in cycles over one DecryptPass that lives for the whole call. Each
 * cycle takes the folders from the settings anew, loads the reply-block table, sweeps and files
 * the queued messages one by one, then writes back the message ids and the used reply blocks and
 * lets split messages be joined. Another cycle follows when files are queued at the end of one.
 * Ids and efficiency figures carry over between cycles; the table does not.
 */
#include "incoming/decrypt_pass.h"

#include <cmath>
#include <exception>

#include "core/cnf_cells.h"
#include "core/config_file.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "incoming/block_decrypt.h"
#include "incoming/decrypt_filing.h"
#include "incoming/message_sweeps.h"
#include "incoming/received_move.h"
#include "incoming/viewer_command.h"
#include "pgp/decrypt_queue.h"

namespace zvl {

namespace {

// Step 2 of a cycle: the mail folder's standard folders; false when one cannot be made.
bool MakeMailFolders(const DecryptPass& pass) {
  // The inbox comes first and alone decides at once, because filing falls back to it when another
  // target folder cannot be made.
  if (!EnsureDirectory(pass.InboxFolder)) return false;
  bool ok = true;
  const std::string& m = pass.MailFolder;
  for (const std::string& f : {pass.PartsFolder, m + "/Trash", m + "/Trash/Multi",
                               m + "/Trash/Spam", m + "/Trash/Duplicates"})
    if (!EnsureDirectory(f)) ok = false;  // every one is tried
  return ok;
}

// The clean-up of one file on every way out: its last intermediate file, and the queued file
// itself when it was a temporary copy the viewer queued.
void CleanUp(const DecryptFileState& file) {
  // Until a sweep has produced an output, CurrentFile is still the queued file; without this
  // comparison the received message would be deleted.
  if (!file.CurrentFile.empty() && file.CurrentFile != file.QueuedFile)
    DeleteFiles(file.CurrentFile);
  if (Lower(SplitPath(file.QueuedFile, 3)) == "tmj") DeleteFiles(file.QueuedFile);
}

void WorkOnFile(DecryptPass& pass, const std::string& queued) {
  auto& st = St();
  st.incoming.FileBeingDecrypted = queued;
  ShowDecryptProgress(pass);
  DecryptFileState file;
  file.QueuedFile = queued;
  try {
    // Any result but Done leaves the message unfiled. An exception ends the work on this file
    // alone, and CleanUp below runs in either case.
    if (ProcessQueuedFile(pass, file) == SweepsResult::Done) FileDecryptedMessage(pass, file);
  } catch (const std::exception& e) {
    LogEvent(Lang(LangId::DecryptOrFileFailed) + kCrLf + "      " + e.what() + kCrLf, 4, true,
             true);
  }
  CleanUp(file);
  st.incoming.FileBeingDecrypted.clear();
  PumpEvents();
}

// One cycle; false when the call ends without another cycle.
bool RunCycle(DecryptPass& pass) {
  auto& st = St();
  pass.MailFolder = StripTrailingBackslash(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  pass.InboxFolder = pass.MailFolder + "/Inbox";
  pass.PartsFolder = pass.MailFolder + "/Multi";
  pass.DiagnosticMode = st.PData[PD::DecryptDiagnosticMode] == "True";
  st.DecryptCancel = false;
  if (!MakeMailFolders(pass)) {
    LogEvent(Lang(LangId::MailFoldersUnusable), 4, true, true);
    EmptyDecryptQueue();
    return false;
  }
  FinishInterruptedMoves(*pass.Files, pass.MailFolder);
  pass.Table = {};
  // A failed load ends the call here, with the queue left as it is and nothing saved.
  if (st.DecryptQueueCount != 0 && !LoadReplyBlockTable(pass.Table)) return false;
  std::string queued;
  // The count is read anew each round, so files queued meanwhile are taken too. The loop relies on
  // TakeFromDecryptQueue lowering the count even when it returns false.
  while (st.DecryptQueueCount != 0) {
    // Files that are gone or still being retrieved are dropped on the way.
    if (TakeFromDecryptQueue(queued)) WorkOnFile(pass, queued);
  }
  if (!pass.PassMessageIds.empty()) AppendDedupBlock(pass);
  // Stays after the loop, since filing sets the Matched flags this call works from.
  const bool changed = MarkReplyBlocksUsed(pass.Table);
  st.nym.NymTagCache.clear();
  st.nym.NymRegistryLock = false;
  if (changed) SaveSettings();
  if (!st.DecryptCancel) AssemblePartialMessages();
  if (st.DecryptQueueCount != 0) return true;
  SendViewerCommand('D');
  SetStatus(st.StatusText, "");
  return false;
}

}  // namespace

std::string EfficiencyText(const DecryptPass& pass) {
  if (pass.BlocksDecrypted == 0) return {};
  // A score of 2 over 3 blocks gives 66.67, shown as 66%. The return above keeps zero blocks from
  // dividing.
  const double percent = pass.AttemptScore / static_cast<double>(pass.BlocksDecrypted) * 100;
  return "   Efficiency: " + std::to_string(static_cast<long>(std::floor(percent))) + "%";
}

std::string ProgressText(const DecryptPass& pass) {
  // The current file has already left the queue, hence the added one: 3 waiting files show as 4.
  return Lang(LangId::FilesLeftToDecrypt) + " " + std::to_string(St().DecryptQueueCount + 1) +
         EfficiencyText(pass);
}

void ShowDecryptProgress(const DecryptPass& pass) {
  SetStatus(St().StatusText, ProgressText(pass));
}

void DecryptPendingMessages(BlockDecrypter* decrypter, FileSystem* files) {
  PgpBlockDecrypter pgp;
  DecryptPass pass;
  pass.Decrypter = decrypter ? decrypter : &pgp;
  pass.Files = files ? files : &RealFileSystem();
  while (RunCycle(pass)) {
  }
}

}  // namespace zvl
