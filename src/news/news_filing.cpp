#include "news/news_filing.h"

#include <stdexcept>

#include "core/cnf_cells.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "core/write_note.h"
#include "incoming/received_move.h"
#include "nym/message_classify.h"
#include "pgp/decrypt_queue.h"
#include "platform/files.h"

namespace zvl {

namespace {

std::string FilingMailFolder() {
  return StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
}

bool RetrievalOn(std::size_t item) { return SafeVal(St().Cnf[CnfSec::Retrieval][item]) == 1; }

[[noreturn]] void Fail(const std::string& path, const std::string& error) {
  throw std::runtime_error(path + ": " + error);
}

// The message file's text: the pseudo-sender line, the headers, an empty line, the body.
std::string MessageText(const NewsProfile& p, const std::vector<NntpHeader>& headers,
                        const std::string& bodyFile, std::string& messageId) {
  std::string body;
  if (!ReadFileBytes(bodyFile, body)) Fail(bodyFile, "cannot be read");
  std::string text = PseudoSenderLine(NntpSenderPrefix + p.server, SafeNow()) + kCrLf;
  for (const NntpHeader& h : headers) {
    text += h.name + ": " + h.value + kCrLf;
    if (Lower(h.name) == "message-id") messageId = h.value;
  }
  return text + kCrLf + body + kCrLf;
}

// Moves a written message file into `folder` under its own stem when that is free there, else
// under a new one; the new path.
std::string MoveApart(const std::string& path, const std::string& folder) {
  std::string stem = SplitPath(path, 2);
  if (!SafeDir(folder + "/" + stem + ".*").empty()) stem = NewMessageStem(folder);
  const std::string target = folder + "/" + stem + ".ML0";
  St().FileBeingRetrieved = target;
  // One rename, or across file systems a noted copy and removal that the next run finishes:
  // a kill never leaves the article in both folders. A failure leaves it where it was.
  MoveReceivedFile(RealFileSystem(), FilingMailFolder(), path, target);
  SyncFolder(SplitPath(path, 0));
  SyncFolder(folder);
  return target;
}

// Classifies a message file of its own: the new path, after a move into the spam or parts
// folder. `isPgp` tells whether it holds PGP armour.
std::string Classify(const std::string& path, NewsFilingResult& r, bool& isPgp, bool& apart) {
  bool spam = false, part = false;
  ClassifyMessageFile(path, isPgp, spam, part);
  apart = spam || part;
  if (spam) return MoveApart(path, FilingMailFolder() + "/Trash/Spam");
  if (!part) return path;
  r.partFiled = true;
  return MoveApart(path, FilingMailFolder() + "/Multi");
}

// Writes a message whole or not at all: a new message file under a name of its own until it
// is whole and on the disk; an append to a mailbox with its old length noted, the article's
// lines after the pseudo-sender line escaped so none can pass for a message boundary. The
// separator goes only into a mailbox that holds something already: an empty one (a kill can
// leave one right after making it) must begin with the pseudo-sender line.
void WriteMessage(const std::string& path, bool mailbox, const std::string& separator,
                  const std::string& text) {
  MessageFileWriter out;
  std::string error;
  const std::size_t firstLine = text.find(kCrLf) + 2;
  const bool ok =
      (mailbox ? out.Open(path, true, error) : out.OpenNew(path, error)) &&
      out.WriteOwn((out.HeldBytes() ? separator : "") + text.substr(0, firstLine), error) &&
      out.WriteMessage(text.substr(firstLine), error) && out.Commit(error);
  if (!ok) Fail(path, error);
}

void FileInFolder(const NewsProfile& p, const std::string& text, NewsFilingResult& r) {
  const std::string folder = StripTrailingBackslash(p.target);
  const std::string path = folder + "/" + NewMessageStem(folder) + ".ML0";
  St().FileBeingRetrieved = path;
  WriteMessage(path, false, "", text);
  bool isPgp = false, apart = false;
  r.path = Classify(path, r, isPgp, apart);
  if (!apart && RetrievalOn(CnfRetrieval::DecryptNew) &&
      (isPgp || SafeVal(St().Cnf[CnfSec::Retrieval][CnfRetrieval::PgpMessagesOnly]) == 0))
    AddToDecryptQueue(r.path);
  AppendToNewMessageList(r.path);
}

// Mailbox mode: the article is classified as a message file of its own first; set apart, it
// stays one; else it is appended and the mailbox itself is never moved. An article with armour
// is decrypted from that file of its own (a temporary one, as the viewer queues a chosen
// file): the pass files its result and never touches the mailbox.
void FileInMailbox(const NewsProfile& p, const std::string& text, NewsFilingResult& r) {
  const std::string own = TempFileName(St().PData[PD::WorkFolder]);
  if (own.empty()) Fail(St().PData[PD::WorkFolder], "no temporary file can be made");
  St().FileBeingRetrieved = own;
  std::string error;
  if (!AppendToFile(own, text, error)) {
    DeleteFiles(own);
    Fail(own, error);
  }
  bool isPgp = false, apart = false;
  try {
    r.path = Classify(own, r, isPgp, apart);
  } catch (...) {
    DeleteFiles(own);
    throw;
  }
  if (apart) return;
  r.path = p.target;
  St().FileBeingRetrieved = p.target;
  try {
    WriteMessage(p.target, true, "\r\n\r\n", text);
  } catch (...) {
    DeleteFiles(own);
    throw;
  }
  if (isPgp && RetrievalOn(CnfRetrieval::DecryptNew))
    AddToDecryptQueue(own);
  else
    DeleteFiles(own);
}

}  // namespace

NewsFilingResult FileNewsArticle(const NewsProfile& profile, const std::vector<NntpHeader>& headers,
                                 const std::string& bodyFile) {
  NewsFilingResult r;
  const std::string text = MessageText(profile, headers, bodyFile, r.messageId);
  DeleteFiles(bodyFile);
  if (profile.folderMode)
    FileInFolder(profile, text, r);
  else
    FileInMailbox(profile, text, r);
  return r;
}

}  // namespace zvl
