#pragma once
// QueueBook: one queueing run of a book window, from the Queue or Replay button to the held
// queue files committed, the archive record written and the window restored. The commands of
// the book window that start a run are here as model commands the window binds.
#include <memory>
#include <string>

namespace zvl {

class BookDocument;

// The send profile of the book: 0 to 14 a send profile, 15 the UNIX profile, -1 when the
// override BKData(10) names no profile. `name` gets the profile's name.
int ResolveSendProfile(const BookDocument& doc, std::string& name);

// The profile a run through the book's default takes: the UNIX profile when it is enabled and
// its address list holds, as a whole line (blanks trimmed, any case), the one bare address of
// a book without hops and nym or the first hop's address; otherwise ResolveSendProfile.
int ChooseBookProfile(const BookDocument& doc);

// Runs a Queue (mode 0) or Replay (mode 1) of the book through profile `via` (0 to 15, or 99
// for the book's default; replaced by the profile resolved). The run holds the record: a
// window closed meanwhile (doc->closed) makes the run leave at its next wait.
void QueueBook(const std::shared_ptr<BookDocument>& doc, int mode, int& via);

// The window's commands.
// chkQue(index) was clicked and now has its value in doc->chkQue[index].
void ChkQueClick(const std::shared_ptr<BookDocument>& doc, int index);
// "&Queue Via" item i / "&Replay Via" item i (0 to 14 the send profiles, 15 UNIX).
void MnuQueClick(const std::shared_ptr<BookDocument>& doc, int index);
void MnuReplayClick(const std::shared_ptr<BookDocument>& doc, int index);
// "Default SMTP" under each menu: presses chkQue(0) / chkQue(1).
void MnuQueDefClick(const std::shared_ptr<BookDocument>& doc);
void MnuReplayDefClick(const std::shared_ptr<BookDocument>& doc);
// "&Override Default Profile...": asks for the profile name kept in BKData(10).
void MnuOverrideSmtpClick(BookDocument& doc);

}  // namespace zvl
