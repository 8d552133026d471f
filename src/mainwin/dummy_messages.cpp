/*
 * Builds empty messages and puts them in the send queue, one chain type after the other, unless an
 * earlier one still sits there. For each type a random count is drawn, and each message gets a
 * random enabled profile, two or three AUTO hops and a temporary body file that is deleted once
 * the chain is built. A false result travels from MakeOne through MakeType to MakeDummyMessages
 * and ends the whole run, a second type included. The closing steps there run either way, so the
 * pointer is released and the run is stamped after a failure too.
 */
#include "mainwin/dummy_messages.h"

#include <algorithm>
#include <vector>

#include "book/queue_entry.h"
#include "chain/chain_builder.h"
#include "chain/chain_resolve.h"
#include "chain/hop_text.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "mainwin/queue_list.h"
#include "pgp/remailer_directory.h"
#include "platform/files.h"
#include "platform/random.h"

namespace zvl {

namespace {

constexpr int kTypeNames[2] = {LangId::Cypherpunk, LangId::Mixmaster};
constexpr int kGeneral = 4;
constexpr int kResolveAttempts = 5;

bool DummyWaits() {
  // An entry with an empty FileName is passed over, whatever origin it carries.
  for (const auto& e : St().mainwin.QueueList)
    if (!e.FileName.empty() && e.Origin == kDummyOrigin) return true;
  return false;
}

// Send profiles (15 to 29) that are enabled and have dummies of chain type t switched on.
std::vector<int> DummyProfiles(int t) {
  std::vector<int> out;
  for (int p = UserProfRow::SendFirst; p <= UserProfRow::SendLast; ++p) {
    const auto& row = St().UserProf[static_cast<std::size_t>(p)];
    // The switch is column 8 for type 0 and column 9 for type 1, so t must be 0 or 1.
    if (SafeVal(row[0]) == 1 && SafeVal(row[static_cast<std::size_t>(8 + t)]) == 1)
      out.push_back(p);
  }
  return out;
}

void BusyPointer(bool on) { St().mainView->SetBusy(on); }

bool AutoSuspended() {
  auto* m = St().main.get();
  return m && m->mnuSuspendAuto;
}

// Resolves the AUTO hops; false after five failed attempts.
bool Resolve(std::vector<std::string>& hops, const std::vector<std::string>& directives, int t) {
  ChainResolveRequest request;
  request.hopCount = static_cast<int>(hops.size());
  request.chainType = t;
  request.destination = kDummyResolveRecipient;
  for (int attempt = 0; attempt < kResolveAttempts; ++attempt) {
    if (ResolveChain(hops, directives, request) == -1) return true;
    // Every hop goes back to AUTO, so the next attempt does not start from names the failed one
    // may have filled in.
    std::fill(hops.begin(), hops.end(), "AUTO");
  }
  return false;
}

// Builds and queues one dummy; false when the run must end (an error was logged).
bool MakeOne(int t, int profile, int hopCount, const std::string& name) {
  auto& st = St();
  std::vector<std::string> hops(static_cast<std::size_t>(hopCount), "AUTO");
  std::vector<std::string> directives(hops.size());
  if (t == 0)
    for (int h = 0; h < hopCount; ++h)
      directives[static_cast<std::size_t>(h)] = DummyCpunkDirectives(h, hopCount);
  const std::string body = TempFileName("");
  if (body.empty() || !WriteFileAtomic(body, kCrLf, nullptr, 0600)) {
    LogEvent(Lang(LangId::DummyNotMade) + " [" + name + "]" + kCrLf + "      " +
                 Lang(LangId::UnexpectedError),
             kGeneral, true, true);
    return false;
  }
  // An unresolved chain costs this one dummy only: true lets the loop in MakeType go on, unlike
  // the body failure above.
  if (!Resolve(hops, directives, t)) {
    LogEvent(Lang(LangId::NoChainForDummy) + " [" + name + "]", kGeneral, false, true);
    DeleteFiles(body);
    return true;
  }
  ChainBuild b;
  b.messageFile = body;
  b.destination = t == 1 ? std::string("Null: ") + kDummyDestination : kDummyDestination;
  b.hops = hops;
  b.directives = directives;
  b.hopCount = hopCount;
  b.chainType = t;
  b.preview = st.PData[PD::PreviewDummies] == "True";
  const std::string packet = BuildRemailerChain(b);
  // The body goes before the result is looked at, so neither outcome leaves it behind.
  DeleteFiles(body);
  std::string error = b.errorText;
  RemailerInfo first;
  std::string search = hops[0];
  if (!packet.empty() && FindRemailer(search, t, first)) {
    std::string base;
    int number = 0;
    // The queue takes the profile as an offset from the first send profile: 17 is passed as 2 when
    // the first is 15.
    error = AddQueueEntry(packet, first.address, "", kDummyOrigin, t,
                          profile - UserProfRow::SendFirst, base, number, false);
  }
  if (!packet.empty()) DeleteFiles(packet);
  if (error.empty()) return true;
  LogEvent(Lang(LangId::DummyNotMade) + " [" + name + "]" + kCrLf + "      " + error, kGeneral,
           true, true);
  return false;
}

// One chain type; false when the run must end.
bool MakeType(int t, int maxCount) {
  const auto profiles = DummyProfiles(t);
  if (profiles.empty()) return true;
  // Draws 0 to maxCount inclusive, so 3 can give 0, 1, 2 or 3; maxCount must not be negative.
  const int count = static_cast<int>(RandomBelow(static_cast<std::uint32_t>(maxCount + 1)));
  const std::string name = Lang(kTypeNames[t]);
  for (int k = 1; k <= count; ++k) {
    const int hopCount = 2 + static_cast<int>(RandomBelow(2));
    const int profile = profiles[RandomBelow(static_cast<std::uint32_t>(profiles.size()))];
    if (k == 1) {
      SetStatus(Lang(LangId::MakingDummyMessages) + "... [" + name + "]", St().StatusText2);
      LogEvent(Lang(LangId::MakingDummyMessages) + " [" + name + "]", kGeneral, false, false);
    }
    const bool goOn = MakeOne(t, profile, hopCount, name);
    // Waiting events run before the suspend flag is read, so suspending during a run stops it
    // after the current dummy.
    PumpEvents();
    if (!goOn || AutoSuspended()) return false;
  }
  return true;
}

}  // namespace

std::string DummyCpunkDirectives(int hop, int hopCount) {
  // With three hops, hops 0 and 1 pass to $next and inflate; hop 2 alone names $final.
  std::string text = hop + 1 < hopCount ? std::string("Anon-To: $next\r\nInflate: 10r\r\n")
                                        : "Anon-To: $final\r\n";
  // g is 0 to 9; 0 adds no garbage line, 4 adds one ending in "4r".
  const auto g = RandomBelow(10);
  if (g > 0) text += std::string(kGarbageMarker) + std::to_string(g) + "r" + kCrLf;
  return text;
}

void MakeDummyMessages(int maxCount) {
  auto& st = St();
  if (DummyWaits()) {
    // Dates count in days, so this is 45 minutes ago, which brings the next run nearer than a full
    // interval.
    st.KeepDate[2] = SafeNow() - 45.0 / 1440;
    return;
  }
  BusyPointer(true);
  for (int t = 0; t < 2; ++t)
    if (!MakeType(t, maxCount)) break;
  BusyPointer(false);
  SetStatus("", st.StatusText2);
  st.KeepDate[2] = SafeNow();
}

}  // namespace zvl
