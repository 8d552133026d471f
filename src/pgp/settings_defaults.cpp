/*
 * Edits the shared configuration held by St() in place, so a value filled in here is what every
 * later reader of Cnf sees. The global step also copies its finished values to PData, which must
 * be refreshed by another run after Cnf changes. ApplyMixPath compares folder names as plain text,
 * so the Mixmaster folders should be stripped by CompleteMixmasterDefaults first. The length test
 * and the number formatting touch no state.
 */
#include "pgp/settings_defaults.h"

#include <climits>
#include <cmath>

#include "core/first_run.h"
#include "core/state.h"
#include "core/util.h"

namespace zvl {

namespace {

constexpr char kDefaultWipe[] = "zapfile /9";
// "/" + six characters + ".tmj": the temporary files made in the work folder.
constexpr std::size_t kTempNameRoom = 11;

}  // namespace

std::string PlainNumber(double value) {
  std::string text = SignPosition(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

void CompleteGlobalDefaults() {
  auto& st = St();
  auto& g = st.Cnf[CnfSec::Global];
  // Stripping comes before the empty test, so a folder that strips to nothing still gets its
  // default.
  g[CnfGlobal::WorkFolder] = StripTrailingBackslash(g[CnfGlobal::WorkFolder]);
  g[CnfGlobal::QueueFolder] = StripTrailingBackslash(g[CnfGlobal::QueueFolder]);
  if (g[CnfGlobal::WorkFolder].empty()) g[CnfGlobal::WorkFolder] = DefaultWorkFolder();
  if (g[CnfGlobal::QueueFolder].empty())
    g[CnfGlobal::QueueFolder] = (UserProgramFolder() / "Queue").string();
  if (Trim(g[CnfGlobal::WipeCommand]).empty()) g[CnfGlobal::WipeCommand] = kDefaultWipe;
  // Copied last, so that PData receives the defaults too.
  st.PData[PD::WorkFolder] = g[CnfGlobal::WorkFolder];
  st.PData[PD::WipeCommand] = g[CnfGlobal::WipeCommand];
  st.PData[PD::PgpBackEnd] = g[CnfGlobal::PgpBackEnd];
  st.PData[PD::DosWindowMode] = g[CnfGlobal::DosWindowMode];
}

bool WorkFolderTooLong(const std::string& folder) {
  // PATH_MAX counts the closing NUL, hence >=. With a limit of 4096, a folder of 4084 characters
  // passes (4095) and one of 4085 is too long.
  return folder.size() + kTempNameRoom >= static_cast<std::size_t>(PATH_MAX);
}

void CompleteMixmasterDefaults() {
  auto& r = St().Cnf[CnfSec::Remailers];
  r[CnfRemailers::MixFolder] = StripTrailingBackslash(r[CnfRemailers::MixFolder]);
  r[CnfRemailers::MixDataFolder] = StripTrailingBackslash(r[CnfRemailers::MixDataFolder]);
  if (r[CnfRemailers::MixListFile].empty()) r[CnfRemailers::MixListFile] = "type2.lis";
  if (r[CnfRemailers::MixKeyRingFile].empty()) r[CnfRemailers::MixKeyRingFile] = "pubring.mix";
  if (r[CnfRemailers::MixStatsFile].empty()) r[CnfRemailers::MixStatsFile] = "mixmaste.htm";
}

void ApplyMixPath(const std::string& mixPath) {
  auto& r = St().Cnf[CnfSec::Remailers];
  if (r[CnfRemailers::MixFolder].empty() || mixPath.empty()) return;
  if (r[CnfRemailers::MixDataFolder].empty() && Lower(mixPath) == Lower(r[CnfRemailers::MixFolder]))
    return;
  r[CnfRemailers::MixDataFolder] = mixPath;
}

void NormaliseRemailerNumbers() {
  auto& r = St().Cnf[CnfSec::Remailers];
  r[CnfRemailers::CpunkMinReliability] =
      PlainNumber(std::fabs(SafeVal(r[CnfRemailers::CpunkMinReliability])));
  r[CnfRemailers::MixMinReliability] =
      PlainNumber(std::fabs(SafeVal(r[CnfRemailers::MixMinReliability])));
  // The order matters for negative input: -1.5 is floored to -2 and becomes 2, where taking the
  // absolute value first would give 1.
  r[CnfRemailers::CpunkMinDistance] =
      PlainNumber(std::fabs(std::floor(SafeVal(r[CnfRemailers::CpunkMinDistance]))));
}

}  // namespace zvl
