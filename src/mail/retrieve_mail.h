#pragma once
// Mail retrieval, the scheduler's job "GetMail": every due mail profile in turn is logged in
// to its POP3 server, its messages pass the size limit and the header filters, and the rest
// are filed as message files (or appended to the profile's mailbox file), deleted on the
// server when the profile says so, sorted into the spam and parts folders, listed as new and
// handed to the background decryption.
#include <string>

#include "core/message_file.h"
#include "mail/pop3_client.h"
#include "mail/retrieved_record.h"

namespace zvl {

class MailRetrieval : public PopEvents {
 public:
  explicit MailRetrieval(PopClient& client);
  ~MailRetrieval() override;

  void RetrieveMail();
  // The size LIST gives for message m; 0 when the reply cannot be read.
  long GetMessageSize(int m);
  // lines 0: the whole message into the open message file, the progress bar following it;
  // lines > 0: the header and that many body lines into RetrievedHeader and
  // RetrievedBodyStart. A step that fails without a word (a bare "-ERR") is tried again after
  // a pump, at most twice in one call. Throws PopFailure or std::runtime_error (a file error,
  // the size limit passed) on a failure.
  void FetchMessage(int m, int lines);
  // 0 retrieve, 1 do not retrieve, 2 delete on the server; `matched` the filter line.
  int TestHeaderFilters(int p, std::string& matched);
  void OnPopError(int code, const std::string& text) override;
  // The user's abort (AbortConnections): the transfer ends, the connection too.
  void Abort();

  long PopErrorCode = 0;
  std::string PopErrorText;
  bool MessageFailed = false;
  MessageFileWriter MessageFile;  // the message file being written (MessageFileNumber)
  std::string RetrievedHeader, RetrievedBodyStart;

 private:
  struct Profile;
  bool VisitProfile(int p, bool& partArrived);  // false: the job ends
  void Messages(Profile& pr, bool& partArrived);
  bool Message(Profile& pr, int m, bool& partArrived);  // false: leave the message loop
  void FileMessage(Profile& pr, std::string& path, bool& partArrived);
  // The server's unique id of message m ("U" + UIDL's answer); empty when it gives none.
  std::string UniqueId(int m);
  // Deletes on the server a message a cut run filed already, when the record says so.
  bool DeletedAsFiledBefore(Profile& pr, int m, const std::string& key);
  void CommitMessage(const Profile& pr, const std::string& path, const std::string& key);
  void EndJob(bool partArrived);
  template <class Step>
  auto Retried(Step step, int& retries);
  void WriteBlocks(long size);
  void ShowBusy(bool busy);

  PopClient& client_;
  long sizeCap_ = 0;        // the size limit of the message being fetched in bytes; 0: none
  bool busy_ = false;       // the busy pointer is shown
  bool sawArmour_ = false;  // the message being written holds PGP armour
  std::string tail_;        // the end of the last block, for armour cut by a block border
  RetrievedRecord record_;  // what this connection filed, while the server still holds it
  ContentKey content_;      // the key of the message being written, where UIDL gives none
  bool uidl_ = false;       // the server answers UIDL
};

// The handler names the program installs into St().mainwin.jobs.
void InstallMailRetrieval(MailRetrieval& retrieval);

}  // namespace zvl
