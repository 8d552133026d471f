#pragma once
// Message files and mailbox files of the mail store: a stem free for every extension, the
// pseudo-sender line that opens each message file, the mboxrd escape pair, and writes that
// never leave half a message behind, not even after a crash: a new message file is written
// under a name of the program's own and gets its name only when whole and on the disk, and a
// mailbox's old length is noted before an append (write_note.h), so the next start cuts it
// back when the append was never finished.
#include <functional>
#include <string>
#include <vector>

#include "core/write_note.h"

namespace zvl {

// A new stem for a message file in `folder`: `prefix` + `length` random characters of A-Z0-9,
// drawn again while any file folder + "/" + stem + ".*" exists (companions such as a saved
// book share a message's stem).
std::string NewMessageStem(const std::string& folder, const std::string& prefix = "",
                           int length = 8);

// "From " + address + " " + the local date as "ddd mmm dd hh:nn:ss yyyy"; no line end.
std::string PseudoSenderLine(const std::string& address, double date);

// The lines of a file's bytes: split at LF, a CR before it cut; a last line without LF counts,
// an LF at the very end opens no empty line.
std::vector<std::string> FileLines(const std::string& bytes);

// The lines of bytes from anywhere (a pasted page, a file to import): ended by CR LF, a lone CR
// or a lone LF; the last line need not be ended, and an end at the very end opens no empty line.
std::vector<std::string> AnyEndLines(const std::string& bytes);

// mboxrd: a body line that begins with "From " after any run of ">" gets one more ">", so it
// can never pass for a message boundary; the reader takes exactly one off again.
std::string MboxEscapeLine(const std::string& line);
std::string MboxUnescapeLine(const std::string& line);

// Appends bytes to a file (created with mode 0600 when missing). A failed or short write cuts
// the file back to its old length, so a mailbox never ends in half a message. False, with the
// system's description in `error`, on failure.
bool AppendToFile(const std::string& path, const std::string& bytes, std::string& error);

// Copies a message file to `to` the way a new one is written: under a name of its own, noted,
// until the copy is whole and on the disk. An existing `to` is an error, or, with `replace`,
// replaced by the whole copy. `decryptAgain`: see MessageFileWriter::DecryptAgainIfCut. False,
// with the reason, on failure.
bool CopyMessageFile(const std::string& from, const std::string& to, std::string& error,
                     bool replace = false, const std::string& decryptAgain = {});

// Appends a message file's full path and a line end to the new-message list ("ZVL2NEW.IDX") of
// the folder that holds it. A failure is ignored: the message is then only not marked new.
void AppendToNewMessageList(const std::string& path);

// The mboxrd escape of a message that arrives in pieces: a line may be cut anywhere, so the
// start of a line is held back until it is plain whether it begins with ">"... + "From ".
class MboxEscaper {
 public:
  std::string Feed(const std::string& bytes);
  std::string Finish();  // what is held back of a last line without line break

 private:
  std::string head_;      // start of the current line, not decided yet
  bool decided_ = false;  // the rest of the current line passes unchanged
};

// One message being written into the store: a new message file, or an append to a mailbox
// file whose message lines are escaped (mboxrd). Until Commit the write can be taken back:
// Abandon deletes a file it made and cuts an existing one back to its old length. A crash
// before Commit is taken back at the next start (FinishInterruptedWrites) for a new message
// file (OpenNew) and a mailbox.
class MessageFileWriter {
 public:
  MessageFileWriter() = default;
  ~MessageFileWriter();  // abandons an uncommitted write
  MessageFileWriter(const MessageFileWriter&) = delete;
  MessageFileWriter& operator=(const MessageFileWriter&) = delete;

  // Opens `path` for appending (made with mode 0600 when missing). A mailbox's old length is
  // noted on the disk first.
  bool Open(const std::string& path, bool mailbox, std::string& error);
  // A new message file: written as "<stem>.tmj" beside `path` (mode 0600), and renamed to
  // `path` by Commit once whole and on the disk. An existing `path` is never replaced, unless
  // `replace` asks for it.
  bool OpenNew(const std::string& path, std::string& error, bool replace = false);
  // The write files what was decrypted from the received file `received`: should a crash cut
  // it, the next start decrypts `received` again (write_note.h). Called before Open/OpenNew.
  void DecryptAgainIfCut(const std::string& received) { note_.DecryptAgain(received); }
  bool IsOpen() const { return fd_ >= 0; }
  bool Existed() const { return existed_; }
  // The mailbox held bytes before this append, so a separator goes before the new message. An
  // empty one (left, say, by a kill right after it was made) holds none.
  bool HeldBytes() const { return existed_ && oldSize_ > 0; }
  // Where this append began (0 for a new file).
  long long OldSize() const { return oldSize_; }
  // Our own lines (line breaks, the pseudo-sender line): never escaped.
  bool WriteOwn(const std::string& bytes, std::string& error);
  // The message's bytes: escaped in a mailbox, unchanged in a message file.
  bool WriteMessage(const std::string& bytes, std::string& error);
  // Writes what is held back, brings the file to the disk, closes it (and gives a new file its
  // name, on the disk too). `beforeFinal`, when given, runs once the bytes are on the disk and
  // before the step that makes the write final (the rename; the removal of the length note);
  // when it fails, the write is taken back.
  bool Commit(std::string& error, const std::function<bool(std::string&)>& beforeFinal = {});
  void Abandon();

 private:
  bool WriteAll(const std::string& bytes, std::string& error);
  bool Flush(std::string& error);
  bool GiveName(std::string& error);
  void Reset(const std::string& path, bool mailbox);
  int fd_ = -1;
  std::string path_;
  std::string temp_;  // OpenNew: the name it is written under
  bool mailbox_ = false;
  bool replace_ = false;  // OpenNew: the name may be taken over
  bool existed_ = false;
  long long oldSize_ = 0;
  MboxEscaper escaper_;
  WriteNote note_;
};

}  // namespace zvl
