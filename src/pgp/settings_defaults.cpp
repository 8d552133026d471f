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
  auto& g = st.Cnf[0];
  g[0] = StripTrailingBackslash(g[0]);
  g[1] = StripTrailingBackslash(g[1]);
  if (g[0].empty()) g[0] = DefaultWorkFolder();
  if (g[1].empty()) g[1] = (UserProgramFolder() / "Queue").string();
  if (Trim(g[2]).empty()) g[2] = kDefaultWipe;
  st.PData[10] = g[0];
  st.PData[11] = g[2];
  st.PData[12] = g[3];
  st.PData[13] = g[4];
}

bool WorkFolderTooLong(const std::string& folder) {
  return folder.size() + kTempNameRoom >= static_cast<std::size_t>(PATH_MAX);
}

void CompleteMixmasterDefaults() {
  auto& r = St().Cnf[1];
  r[15] = StripTrailingBackslash(r[15]);
  r[19] = StripTrailingBackslash(r[19]);
  if (r[20].empty()) r[20] = "type2.lis";
  if (r[21].empty()) r[21] = "pubring.mix";
  if (r[22].empty()) r[22] = "mixmaste.htm";
}

void ApplyMixPath(const std::string& mixPath) {
  auto& r = St().Cnf[1];
  if (r[15].empty() || mixPath.empty()) return;
  if (r[19].empty() && Lower(mixPath) == Lower(r[15])) return;
  r[19] = mixPath;
}

void NormaliseRemailerNumbers() {
  auto& r = St().Cnf[1];
  r[10] = PlainNumber(std::fabs(SafeVal(r[10])));
  r[17] = PlainNumber(std::fabs(SafeVal(r[17])));
  r[12] = PlainNumber(std::fabs(std::floor(SafeVal(r[12]))));
}

}  // namespace zvl
