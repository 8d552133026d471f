/*
 * Moves the global settings between the program state and the GlobalSettings struct, and holds the
 * list and passphrase logic behind their dialog. Dial-up credentials are one text with three CR LF
 * lines per entry; ReadDialCredentials splits it for both the lookup and the rewrite.
 * AskSecureModeSwitch compares the check box with the stored flag, so it has to run before
 * StoreSecureMode changes that flag.
 */
#include "config/global_settings.h"

#include <algorithm>

#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/util_text.h"
#include "mainwin/phone_book.h"
#include "pgp/secure_mode.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr int kMaxCredentialLines = 51;
constexpr std::size_t kMaxProgramList = 10000;

// A position outside the list falls back to 0: with count 5, a stored "4" stays 4 and "5" becomes
// 0.
int StoredChoice(const std::string& cell, int count) {
  const int value = static_cast<int>(SafeVal(cell));
  return value >= 0 && value < count ? value : 0;
}

// Lines cut at CR LF; a final CR LF ends the last line rather than starting an empty one.
std::vector<std::string> CrLfLines(const std::string& text, std::size_t max) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Blank lines inside the text are kept, so "a", an empty line and "b" give three items. An empty
  // user name or password thus keeps its place in a group of three.
  while (pos < text.size() && lines.size() < max) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

}  // namespace

GlobalSettings LoadGlobalSettings() {
  const auto& st = St();
  const auto& cnf = st.Cnf[CnfSec::Global];
  GlobalSettings s;
  // Relies on the cells being consecutive and in the order of the struct's array; the loops below
  // do the same.
  for (std::size_t i = 0; i < 3; ++i) s.folders[i] = cnf[CnfGlobal::WorkFolder + i];
  for (std::size_t i = 0; i < 4; ++i)
    s.cbo[i] = StoredChoice(cnf[CnfGlobal::PgpBackEnd + i], kGlobalListSizes[i]);
  s.language = st.PData[PD::LanguageCode];
  // The exact text "True" means on, and anything else reads as off.
  s.secureMode = st.PData[PD::SecureMode] == "True";
  s.entry = cnf[CnfGlobal::DialEntry];
  s.credentials = cnf[CnfGlobal::DialCredentials];
  s.dial = st.PData[PD::DialWhenNeeded] == "True";
  s.hangUp = st.PData[PD::HangUpAutomatically] == "True";
  for (std::size_t i = 0; i < 3; ++i) s.more[i] = cnf[CnfGlobal::DialInterval + i];
  return s;
}

void StoreGlobalSettings(const GlobalSettings& s) {
  auto& st = St();
  auto& cnf = st.Cnf[CnfSec::Global];
  for (std::size_t i = 0; i < 3; ++i) cnf[CnfGlobal::WorkFolder + i] = Trim(s.folders[i]);
  for (std::size_t i = 0; i < 4; ++i) cnf[CnfGlobal::PgpBackEnd + i] = SignPosition(s.cbo[i]);
  cnf[CnfGlobal::DialEntry] = s.entry;
  st.PData[PD::DialWhenNeeded] = s.dial ? "True" : "False";
  st.PData[PD::HangUpAutomatically] = s.hangUp ? "True" : "False";
  // The log window gets the new marks at once, so mainLog must exist before this call.
  st.mainLog->SetDialOptions(s.dial, s.hangUp);
  cnf[CnfGlobal::DialCredentials] = s.credentials;
  for (std::size_t i = 0; i < 3; ++i) cnf[CnfGlobal::DialInterval + i] = s.more[i];
}

std::vector<std::string> LanguageCodes() {
  std::vector<std::string> codes;
  for (const auto& file : ListMatching(St().AppDir, "ZVLL-*.DAT")) {
    const std::string name = file.filename().string();
    // Skips the five characters of "ZVLL-", so "ZVLL-DE.DAT" gives "de".
    std::string code = Lower(LeftOf(name.substr(5), "."));
    // Names that differ only in letter case give the same code, which is listed once. An empty
    // code, as from "ZVLL-.DAT", is left out.
    if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end())
      codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::vector<std::string> PhoneBookEntries() {
  std::vector<std::string> names;
  try {
    PhoneBook& book = ActivePhoneBook();
    const int count = book.DialerEntryCount();
    for (int i = 0; i < count; ++i) names.push_back(book.DialerEntryName(i));
  } catch (...) {
    // No dial-up networking, or a phone book that cannot be read: what was read stays.
  }
  return names;
}

std::vector<DialCredential> ReadDialCredentials(const std::string& list) {
  const std::vector<std::string> lines = CrLfLines(list, kMaxCredentialLines);
  std::vector<DialCredential> out;
  // Stops before an incomplete group: 7 lines give the entries at 0 and 3, and the seventh line is
  // dropped.
  for (std::size_t i = 0; i + 3 <= lines.size(); i += 3)
    out.push_back({lines[i], lines[i + 1], lines[i + 2]});
  return out;
}

std::string CommitEntryCredentials(const std::string& list, const std::string& entry,
                                   const std::string& user, const std::string& password,
                                   const std::vector<std::string>& phoneBook) {
  if (entry.empty()) return list;
  std::string out = entry + "\r\n" + user + "\r\n" + password + "\r\n";
  // Starting with the edited entry makes its old record count as a repeat below, so the new user
  // name and password replace it. The edited entry itself is not looked up in the phone book.
  std::vector<std::string> kept = {entry};
  for (const DialCredential& c : ReadDialCredentials(list)) {
    if (c.name.empty()) continue;
    auto listed = std::find_if(phoneBook.begin(), phoneBook.end(),
                               [&](const std::string& n) { return SameName(n, c.name); });
    // An entry missing from `phoneBook` loses its credentials; with an empty phone book only the
    // edited entry remains.
    if (listed == phoneBook.end()) continue;
    if (std::any_of(kept.begin(), kept.end(),
                    [&](const std::string& k) { return SameName(k, c.name); }))
      continue;
    kept.push_back(*listed);
    out += *listed + "\r\n" + c.user + "\r\n" + c.password + "\r\n";
  }
  return out;
}

// The first match wins, and an empty name in the result means that nothing was found.
DialCredential CredentialsOf(const std::string& list, const std::string& entry) {
  if (entry.empty()) return {};
  for (const DialCredential& c : ReadDialCredentials(list))
    if (SameName(c.name, entry)) return c;
  return {};
}

std::string AddProgramToList(const std::string& list, const std::string& path) {
  if (path.empty()) return list;
  if (Lower(list).find(Lower(path + "\r\n")) != std::string::npos) return list;
  // The 2 is for the CR LF. With a list of 9000 characters, a path of 997 gives 9999 and is added,
  // while one of 998 reaches 10000 and is refused.
  if (list.size() + path.size() + 2 >= kMaxProgramList) return list;
  return path + "\r\n" + list;
}

SecureModeStep AskSecureModeSwitch(bool boxChecked) {
  const bool on = St().PData[PD::SecureMode] == "True";
  if (on && !boxChecked) {
    // Cancel is the default button, so Enter alone keeps Secure Mode on.
    const int answer = MsgBox(Lang(LangId::AskSwitchSecureModeOff),
                              mb::OKCancel | mb::Exclamation | mb::DefaultButton2,
                              Lang(LangId::SwitchSecureModeOff));
    return answer == mb::OK ? SecureModeStep::Go : SecureModeStep::Cancelled;
  }
  if (on || !boxChecked) return SecureModeStep::Go;
  for (;;) {
    std::string first = AskPassphrase(Lang(LangId::EnterPassphraseSecureModeConfiguration));
    // An empty first answer skips the second question and leads straight to the mismatch message.
    std::string second = first.empty()
                             ? std::string()
                             : AskPassphrase(Lang(LangId::EnterPassphraseSecureModeConfiguration));
    if (!first.empty() && first == second) {
      // The passphrase takes effect here, while the stored flag changes only in StoreSecureMode.
      SetConfigPassphrase(first);  // overwrites `first`
      OverwriteSecret(second);
      return SecureModeStep::Go;
    }
    // Both typed copies are wiped before the message, so none remains whether the user retries or
    // cancels.
    OverwriteSecret(first);
    OverwriteSecret(second);
    if (MsgBox(Lang(LangId::PassphrasesDoNotMatch), mb::RetryCancel | mb::Critical,
               Lang(LangId::PassphraseMismatch)) != mb::Retry)
      return SecureModeStep::Cancelled;
  }
}

void StoreSecureMode(bool boxChecked) {
  St().PData[PD::SecureMode] = boxChecked ? "True" : "False";
  // With the box checked the passphrase is left alone, as AskSecureModeSwitch has already set it.
  // `none` is a variable because SetConfigPassphrase writes to its argument.
  if (!boxChecked) {
    std::string none;
    SetConfigPassphrase(none);
  }
}

}  // namespace zvl
