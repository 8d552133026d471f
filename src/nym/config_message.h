#pragma once
// The nym-server configuration message: the Create and Preview buttons of the nym book window,
// the cryptrecv warning, and CreateConfigMessage, which checks the book, writes the message
// (account, options, public key, one encrypted reply block per active block), updates the
// nym registry and the book's log, and hands the message to a message book window with the
// command "N". The texts it is made of are plain functions (config_message_text.cpp).
#include <cstddef>
#include <string>

#include "nym/nym_book.h"

namespace zvl {

class NymWindowModel;
class NymEditor;

// The window's fields of the build.
struct ConfigMessageFields {
  int chkCreate = 0;  // chkQue(0), a button-style check box
  bool chkCreateEnabled = true;
  bool windowEnabled = true;
  // The statistics-age warning was shown in this window; never cleared while it lives.
  bool StatsAgeWarned = false;
};

// chkQue(index) clicked, now `ticked`: 0 Create runs the build, 1 Preview.
void ChkQueClick(NymWindowModel& w, int index, bool ticked);
// chkNymComm(index) clicked, now `ticked`: unticking cryptrecv asks first; Cancel ticks it again.
void ChkNymCommClick(NymWindowModel& w, int index, bool ticked);
// The whole build; ends with chkQue(0) unticked and enabled.
void CreateConfigMessage(NymWindowModel& w);

// --- the texts of the message and the log ---

inline constexpr std::size_t kLogLimit = 31000;
inline constexpr char kPassphraseMask[] = "***Passphrase***";

// "config" + the account address from its first "@" on.
std::string ConfigAddress(const std::string& account);
// Whether the account address is usable: not empty, no blank, "<" or double quote, and a bare
// address.
bool AccountAddressValid(const std::string& account);
// Whether the Name text may stand between double quotes in the command line.
bool AccountNameValid(const std::string& name);
// "Nym-Commands: delete", or "Nym-Commands: create? " + the option words, the additional
// commands and name="<Name>".
std::string NymCommandsLine(const NymEditor& e);
// The log entry's first lines: 60 "=", then the date of `now`, five blanks and the book path.
std::string ConfigLogHeader(double now, const std::string& bookPath);
// The chain builder's summary with the values of every Encrypt-Key, Encrypt-3DES and
// Encrypt-CAST directive replaced by kPassphraseMask.
std::string MaskPassphrases(const std::string& summary);
// The log with a new entry on top: the entry is cut near the limit, three CR LF added, and the
// old log cut before its oldest entry that no longer fits whole. Never longer than the limit.
std::string AddLogEntry(const std::string& oldLog, std::string entry,
                        std::size_t limit = kLogLimit);
// One final header line as it goes into the reply block: the value after the first ":"
// without its leading blanks, RFC 2047 encoded when it holds a byte above 127, NUL or
// Ctrl-Z. Empty when the value is empty.
std::string FinalHeaderLine(const std::string& line);
// Whether a block's directives name a passphrase (the block gets a tag).
bool DirectivesCarryPassphrase(const std::string& directives);
// The message book that receives the message: the first that exists of the nym book's
// ".TBK", its ".BK", "Default.TBK" beside it and the program's Books/Default.TBK; when none
// exists, "Default.TBK" is created beside the nym book. Empty when it cannot be created.
std::string ConfigTemplateBook(const std::string& nymBookPath);

}  // namespace zvl
