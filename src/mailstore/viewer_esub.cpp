/*
 * Tests a 48-character encrypted subject against the "esub:" entries in the news profiles' keep
 * lists and reports the first match. TestEsub first probes the library by asking its version, then
 * gets the token through AskToken, which fills in a proposal from EsubProposal. It then walks the
 * news profile rows in order, has EsubEntries split each list into subject and key pairs, and
 * passes each pair to the library with the token.
 */
#include "mailstore/viewer_esub.h"

#include <cstdint>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util.h"
#include "core/veskor.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr std::size_t kTokenLength = 48;

// The library's calls, on the given binding or the program's own.
struct EsubCalls {
  const VeskorLibrary* lib;
  std::int32_t Version(char* out) const {
    return lib ? lib->Esub32DLLVersion(out) : ksEsub32DLLVersion(out);
  }
  std::int32_t Test(const char* esub, const char* subject, const char* key) const {
    return lib ? lib->TestSubject(esub, subject, key) : ksTestSubject(esub, subject, key);
  }
};

std::string LineFrom(const std::string& text, std::size_t start) {
  const std::size_t end = text.find_first_of("\r\n", start);
  return Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

struct EsubEntry {
  std::string subject, key;
};

// The usable "esub:" entries of one keep list, in order: "subject % key", neither part empty
// of its "%".
std::vector<EsubEntry> EsubEntries(const std::string& list) {
  std::vector<EsubEntry> entries;
  // The search runs on a lowered copy, but the text is cut from the original so that subject and
  // key keep their case. This needs Lower to leave byte positions unchanged.
  const std::string lowered = Lower(list);
  for (std::size_t at = lowered.find("esub:"); at != std::string::npos;
       at = lowered.find("esub:", at + 5)) {
    const std::string entry = LineFrom(list, at + 5);
    const std::size_t percent = entry.find('%');
    // An empty entry has no "%" and is skipped before front() is reached. "a % b % c" splits at
    // the first sign, into "a" and "b % c".
    if (percent == std::string::npos || entry.front() == '%' || entry.back() == '%') continue;
    entries.push_back({Trim(entry.substr(0, percent)).substr(0, 1023),
                       Trim(entry.substr(percent + 1)).substr(0, 255)});
  }
  return entries;
}

// The token the user gives, or empty when the question was cancelled or left empty.
std::string AskToken(const std::string& shortHeaders) {
  std::string answer = EsubProposal(shortHeaders);
  if (answer.empty()) {
    try {
      answer = EsubProposal(St().clipboard->Text());
    } catch (...) {
      // The clipboard only supplies a proposal, so a failure to read it leaves the answer box
      // empty instead of ending the command.
      answer.clear();
    }
  }
  if (!UserUi().InputBox(Lang(LangId::AskEsub), Lang(LangId::TestEsub), answer)) return {};
  answer = Trim(answer);
  // Lets the user paste a whole header line; the prefix is 8 characters long.
  if (Lower(answer.substr(0, 8)) == "subject:") answer = Trim(answer.substr(8));
  return answer;
}

}  // namespace

std::string EsubProposal(const std::string& text) {
  const std::size_t at = text.find("Subject:");
  if (at == std::string::npos) return {};
  std::string subject = LineFrom(text, at + 8);
  return subject.size() == kTokenLength ? subject : std::string();
}

void TestEsub(const std::string& shortHeaders, const VeskorLibrary* library) {
  const EsubCalls calls{library};
  // Zero-filled, so a call that throws or writes nothing leaves an empty string, which is taken
  // below to mean that there is no library.
  char version[256] = {};
  try {
    calls.Version(version);
  } catch (...) {
  }
  if (version[0] == '\0') {
    MsgBox(Lang(LangId::NoEsubLibrary), mb::OKOnly | mb::Information, "");
    return;
  }
  const std::string token = AskToken(shortHeaders);
  if (token.empty()) return;
  const std::string title = Lang(LangId::TestEsub);
  if (token.size() != kTokenLength) {
    MsgBox(Lang(LangId::EsubLengthWrong), mb::OKOnly | mb::Information, title);
    return;
  }
  const auto& prof = St().UserProf;
  auto row = [&prof](int p) -> const auto& { return prof[static_cast<std::size_t>(p)]; };
  for (int p = UserProfRow::NewsFirst; p <= UserProfRow::NewsLast; ++p) {
    for (const auto& e : EsubEntries(row(p)[NewsCol::SaveList])) {
      // Zero from the library means a match; other results move on to the next entry.
      if (calls.Test(token.c_str(), e.subject.c_str(), e.key.c_str()) != 0) continue;
      // The key stays out of the box: only the subject line it protects is shown.
      MsgBox(Lang(LangId::EsubMatch) + " " + row(p)[NewsCol::Name] + ":\r\rSubject: " + token +
                 "\r\r" + e.subject,
             mb::OKOnly | mb::Information, title);
      return;
    }
  }
  // Also shown when no profile holds a usable entry.
  MsgBox(Lang(LangId::EsubNoMatch), mb::OKOnly | mb::Information, title);
}

}  // namespace zvl
