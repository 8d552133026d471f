#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/smtp_client.h"

namespace zvl {

class FileSystem;
class PhoneBook;

// One node of the explorer's folder tree. Keys are exact paths.
struct ExplorerNode {
  std::string key;
  std::string text;
  std::string tag;      // the folder's path
  std::string picture;  // "Drive", "FoldClosed" or "FoldOpen"
  int parent = -1;
  std::vector<int> children;
  bool expanded = false;
  bool loaded = false;  // its children have been read
};

// One queued pair of the outgoing queue list (QueueList); a slot is free while FileName is empty.
struct QueueEntry {
  std::string FileName;  // the pair's path without extension, as on disk
  std::string Status;    // the Status column
  double Created = 0;    // dates: days since 1899-12-30, local time
  double Schedule = 0;   // the earliest send time
  std::string Origin;    // the book it was queued from, "~Dummy~" or "~Reliable~"
  long long BodySize = 0;
  std::string Profile;  // the send profile's label, "UNIX" for the UNIX profile
  std::string To;
};

// The jobs the scheduler hands work to and the transfer layers it cancels. The subsystems that
// own them install them; an unset job does nothing.
struct ScheduledJobs {
  std::function<void()> SendQueue;     // sends the due queue entries
  std::function<void()> RetrieveMail;  // retrieves the due (or forced) mail profiles
  // Loads the news window, whose start retrieves every due news profile, and unloads it.
  std::function<void()> GetNews;
  // Loads the background decryption window: it runs one decryption pass and unloads itself.
  std::function<void()> LoadDecrypt;
  // Cancels and closes the transfer of each layer (SMTP: cancel, disconnect, close; POP3:
  // cancel, quit; NNTP: cancel, quit). Errors are the layer's own and are ignored.
  std::function<void()> AbortSmtp;
  std::function<void()> AbortPop;
  std::function<void()> AbortNntp;
};

// Run-time state owned by the main window, scheduler and mail transport; part of the one State
// object (core/state.h).
struct MainWinState {
  // The dial-up phone book in use; unset: the system's (ActivePhoneBook).
  PhoneBook* phoneBook = nullptr;

  // Set by Check Email And News and a requested mail job: every enabled mail profile is
  // checked now, whatever its schedule; cleared by the mail retrieval.
  bool MailForced = false;
  // A send job has been handed over and has not returned yet.
  bool Sending = false;
  // (AbortConnections sets St().incoming.RetrievalAbort: the mail and news retrievals stop at it.)
  // The program dialled the current connection itself: only such a one is hung up.
  bool WeDialled = false;
  // A scheduler pass is running (a tick that comes meanwhile is left to it).
  bool PassRunning = false;
  // Jobs asked for while a pass pumps events, in the order asked, each once: before it ends,
  // the pass runs a cycle that starts with each of them, as the request's own pass would have.
  std::vector<int> RequestsDuringPass;
  ScheduledJobs jobs;

  // The outgoing queue list: slots 1 to 1500 (slot 0 is never used), the lock every change of
  // it or of lstQ takes, and the slot being sent (-1: none).
  std::vector<QueueEntry> QueueList = std::vector<QueueEntry>(1501);
  bool QueueLock = false;
  int SendingIndex = -1;
  // The send job (send_loop.h). Per send profile p (15 to 30, cell p - 15) the time of its last
  // failed connection or transmission, 0 none: the profile rests 10 minutes after it.
  std::array<double, 16> LastSendFailure{};
  // Code and text of the last error event of the SMTP connection; 0 and empty: none.
  int LastSmtpError = 0;
  std::string LastSmtpErrorText;
  // Makes the client of one SMTP connection; set by the program (tests put a fake in its place).
  // Unset: SMTP profiles cannot connect.
  std::function<std::unique_ptr<SmtpClient>()> MakeSmtpClient;
  // The connection of the profile being served; null between profiles.
  std::unique_ptr<SmtpClient> smtp;

  // Control files that could not be read, each reported once a run.
  std::set<std::string> QueueUnreadableShown;
  // Pairs (paths without extension) of messages that went out but could not be deleted, each
  // with the identity of its control file and its profile label: the queue scan never lists
  // them again and retries their deletion. Kept on the disk too (sent_pairs.h), read at the
  // first scan of a run.
  struct SentPairMark {
    std::string identity;
    std::string label;
  };
  std::map<std::string, SentPairMark> SentPairsLeft;
  bool SentPairsLoaded = false;

  // The explorer's file operations and the deletion of sent pairs go through this; null means
  // the real file system.
  FileSystem* files = nullptr;
  // The folder tree: its nodes (a rebuild starts a new list) and the selected one (-1: none).
  std::vector<ExplorerNode> folderNodes;
  int selectedFolderNode = -1;
  std::string folderTreeRoot;  // the top-level folder or drive the tree was built from
  int folderTreeBuild = 0;     // counts the times the tree was built anew
  // The drives the tree shows ("/", the home folder, mounted removable media), read again
  // each time the tree is built: from DriveSource when set (tests), else from the system.
  std::vector<std::string> drives;
  std::function<std::vector<std::string>()> DriveSource;

  // The drag of files from a list onto the tree: the list it started from and the modifier
  // keys (1 Shift, 2 Ctrl, 4 Alt) last seen.
  int DragSourceList = 0;
  int DragShiftState = 0;
  // Set while a click in one list clears the other's selection.
  bool ExplorerClickBusy = false;

  // The program's own file clipboard: full paths, each followed by CR LF; mode 1 copy, 0 cut.
  std::string FileClipboard;
  int FileClipboardMode = 0;
};

}  // namespace zvl
