/*
 * Copies the retrieval settings between their section of Cnf and a plain struct, and supplies the
 * date patterns with a preview of each. Loading and storing use the same cell numbers, so a change
 * to the layout has to be made in both. Edits reach Cnf only through StoreRetrievalSettings.
 */
#include "config/retrieval_settings.h"

#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/util_text.h"

namespace zvl {

namespace {
constexpr auto kRetrievalSection = CnfSec::Retrieval;
constexpr int kPatternCell = CnfRetrieval::MailDateFormat;
// Option i lies in this cell plus i, so the order of chk is fixed by the cells.
constexpr int kFirstOptionCell = CnfRetrieval::DecryptNew;  // then one a cell
}  // namespace

const std::vector<std::string>& DatePatternPresets() {
  // Built once on the first call; the returned reference stays valid for later callers.
  static const std::vector<std::string> kPresets = {"ddd dd-mmm-yy hh:nn",
                                                    "ddd dd-mmm-yy h:nna/p",
                                                    "ddd, dd-mmm-yy hh:nn",
                                                    "ddd, dd-mmm-yy h:nna/p",
                                                    "ddd, dd-mmm-yy h:nnam/pm",
                                                    "ddd dd mmm yy hh:nn",
                                                    "ddd dd mmm yy h:nna/p",
                                                    "d-mmm-yy hh:nn",
                                                    "d-mmm-yy h:nna/p",
                                                    "d mmm yyyy hh:nn",
                                                    "d mmm yyyy h:nna/p",
                                                    "dddd, mmmm d yyyy hh:nn:ss",
                                                    "dddd, mmmm d yyyy h:nn:ssa/p",
                                                    "hh:nn dd-mm-yy",
                                                    "h:nna/p dd-mm-yy"};
  return kPresets;
}

std::string DatePreview(const std::string& pattern) {
  std::string text;
  // The text is used only when formatting succeeds, so whatever a failed pattern left in it is
  // never shown.
  return FormatDatePattern(SafeNow(), pattern, text) ? text : kInvalidFormat;
}

RetrievalSettings LoadRetrievalSettings() {
  const auto& cnf = St().Cnf[kRetrievalSection];
  RetrievalSettings s;
  for (std::size_t i = 0; i < s.txt.size(); ++i) s.txt[i] = cnf[i];
  s.datePattern = cnf[kPatternCell];
  // Only the value 1 counts as on: a stored 2 loads as off and is written back as 0.
  for (std::size_t i = 0; i < s.chk.size(); ++i) s.chk[i] = SafeVal(cnf[kFirstOptionCell + i]) == 1;
  return s;
}

void StoreRetrievalSettings(const RetrievalSettings& s) {
  auto& cnf = St().Cnf[kRetrievalSection];
  // Text i belongs to cell i, as in loading.
  for (std::size_t i = 0; i < s.txt.size(); ++i) cnf[i] = Trim(s.txt[i]);
  cnf[kPatternCell] = Trim(s.datePattern);
  for (std::size_t i = 0; i < s.chk.size(); ++i)
    cnf[kFirstOptionCell + i] = SignPosition(s.chk[i] ? 1 : 0);
}

}  // namespace zvl
