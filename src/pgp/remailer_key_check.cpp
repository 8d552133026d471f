/*
 * Walks the remailer entries in RString, collecting problem lines and lookup reports in a Scan,
 * and asks the user about a needed key that no lookup finds. CheckElement judges one entry and
 * returns only whether the keys should be fetched; CheckRemailerKeys owns the loop, and a fetch
 * discards the Scan and starts again from a reloaded key list. Addresses the user silenced are
 * kept in PData and so outlast a pass, while "OK To All" holds only for the Scan it was pressed
 * in.
 */
#include "pgp/remailer_key_check.h"

#include <array>
#include <exception>

#include "core/language.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "pgp/key_list.h"
#include "pgp/key_lookup.h"
#include "pgp/remailer_directory.h"
#include "pgp/spgp.h"

namespace zvl {

namespace {

constexpr std::size_t kLastKeyListIndex = 300;
constexpr std::size_t kKeyTextSize = 1024;

enum class Answer { Ok, OkToAll, GetKeys };

bool UsesPgpLibrary() { return SafeVal(St().PData[PD::PgpBackEnd]) != 0; }

// A nym server, or a Cypherpunk remailer that takes PGP-encrypted mail.
bool NeedsKey(const std::string& caps) {
  // The blanks in the search texts keep matches to whole words, and neighbours may share one: "
  // cpunk pgp " passes both tests, " cpunk pgpx " fails the second.
  return caps.find(" newnym ") != std::string::npos ||
         (caps.find(" cpunk ") != std::string::npos && caps.find(" pgp ") != std::string::npos);
}

bool Silenced(const std::string& address) {
  return St().PData[PD::SilencedKeyWarnings].find(address + kCrLf) != std::string::npos;
}

// Asks the PGP library whether a usable key answers to the address: a key id ("0x" and eight
// more characters) as it stands, anything else as an address in angle brackets.
bool LibraryHasKey(const std::string& address) {
  std::string search;
  if (address.size() == 10 && Lower(address.substr(0, 2)) == "0x")
    search = address;
  else
    search = "<" + address.substr(0, kKeyTextSize - 4) + ">";
  // A long address is cut to 1020 characters; with its brackets that makes 1022, within the 1023
  // copied, so the zeroed buffer stays NUL-terminated.
  std::array<char, kKeyTextSize> buffer{};
  search.copy(buffer.data(), buffer.size() - 1);
  return spgpkeyisonring(buffer.data()) == 0;
}

// The box about one missing key. The address goes into PData 43 when the user ticks the box.
Answer AskAboutMissingKey(const std::string& name, const std::string& address, bool& warned) {
  std::string message = Lang(LangId::NoPgpKeyFoundRemailer) + "\r\r" + name + " <" + address + ">";
  int check = 0;
  bool answered = false;
  int button = TimedMsgBox(message, 0, Lang(LangId::MissingRemailerKeys), 0, 1, 0, "&OK",
                           "OK To &All", CanOfferGetKeys() ? "Get &Keys" : "",
                           Lang(LangId::DoNotWarnAgainAbout), check, answered);
  // The CR LF ends the entry in the form Silenced searches for. `warned` is only ever set here, so
  // one unticked box marks the whole pass.
  if (check != 0)
    St().PData[PD::SilencedKeyWarnings] += address + kCrLf;
  else
    warned = true;
  if (button == 2) return Answer::OkToAll;
  if (button == 3) return Answer::GetKeys;
  return Answer::Ok;
}

struct Scan {
  std::string problems;
  std::string report;
  // The leading CR encloses the first name on both sides too: in "\rabc\r" a search for "\rab\r"
  // finds nothing.
  std::string namesSeen = "\r";
  bool silenced = false;  // "OK To All" was pressed
};

// One element of RString; true when the user asked for the keys to be fetched.
bool CheckElement(const std::string& element, bool reportMode, Scan& scan, bool& warned) {
  std::string name, address, caps;
  ParseRemailerListLine(element, name, address, caps);
  if (name.empty() || address.empty()) {
    scan.problems +=
        Lang(LangId::RemailerEntryLacksNameAddress) + ":" + kCrLf + "      " + element + kCrLf;
    return false;
  }
  // A repeated name is reported, but its key is still checked, as the second entry may have
  // another address.
  if (scan.namesSeen.find("\r" + name + "\r") != std::string::npos)
    scan.problems += Lang(LangId::RemailerNameRepeated) + " " + name + kCrLf;
  else
    scan.namesSeen += name + "\r";
  if (!NeedsKey(caps) || Silenced(address)) return false;

  std::string info = reportMode ? "X" : "";
  if (!FindKeyId(address, false, info).empty()) {
    scan.report += info;
    return false;
  }
  if (UsesPgpLibrary() && LibraryHasKey(address)) return false;
  // Tested this late so that "OK To All" stops only the boxes; later entries still add their
  // problem and report lines.
  if (scan.silenced) return false;
  Answer answer = AskAboutMissingKey(name, address, warned);
  if (answer == Answer::OkToAll) scan.silenced = true;
  return answer == Answer::GetKeys;
}

}  // namespace

bool CanOfferGetKeys() {
  const auto& st = St();
  bool connected = st.pgp.connection->IsConnected();
  return (st.PData[PD::DialWhenNeeded] == "True" || connected) && !st.KeyUpdateBusy;
}

std::string CheckRemailerKeys(bool& warned, bool keyCheck) {
  auto& st = St();
  try {
    for (;;) {
      // Answers given before a fetch must not count once the check starts again.
      warned = false;
      LoadKeyList();
      if (UsesPgpLibrary()) st.PData[PD::KeyListCount] = " 0";
      const bool reportMode = !UsesPgpLibrary() || keyCheck;
      Scan scan;
      bool fetch = false;
      for (std::size_t i = 0; i <= kLastKeyListIndex && !fetch; ++i) {
        const std::string element = st.RString[i];
        if (element.empty()) break;
        fetch = CheckElement(element, reportMode, scan, warned);
      }
      if (!fetch) return scan.problems + scan.report;
      RunWebCommand(2, "", "");
    }
  } catch (const std::exception&) {
    // Built before the ring's name is cleared, because the message quotes it. It replaces the
    // lines gathered so far.
    std::string result =
        Lang(LangId::UnableListPgpKeyRing) + " " + st.PData[PD::KeyListRing] + kCrLf;
    st.PData[PD::KeyListRing].clear();
    st.PData[PD::KeyListCount] = "0";
    return result;
  }
}

}  // namespace zvl
