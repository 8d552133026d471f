#include "core/leftover_temporaries.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/cnf_cells.h"
#include "core/own_file_names.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

std::set<std::string> Queued() {
  const auto& st = St();
  std::set<std::string> queued;
  for (int i = 0; i < st.DecryptQueueCount && i < static_cast<int>(st.DecryptQueue.size()); ++i)
    queued.insert(fs::path(st.DecryptQueue[static_cast<std::size_t>(i)]).lexically_normal());
  return queued;
}

void RemoveIn(const fs::path& folder, bool (*own)(const std::string&),
              const std::set<std::string>& keep) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || !own(it->path().filename().string())) continue;
    if (keep.count(it->path().lexically_normal())) continue;
    fs::remove(it->path(), ignored);
  }
}

// The folder of a setting; empty for an empty setting, which would name the current folder.
fs::path Setting(const std::string& text) {
  return Trim(text).empty() ? fs::path() : fs::path(StripTrailingBackslash(text));
}

}  // namespace

void RemoveLeftoverTemporaries() {
  auto& st = St();
  const std::set<std::string> keep = Queued();
  const fs::path work = Setting(st.PData[PD::WorkFolder]);
  if (!work.empty()) RemoveIn(work, WorkFolderFileName, keep);
  if (!st.DataDir.empty()) RemoveIn(st.DataDir, OwnTemporaryName, keep);
  const fs::path mail = Setting(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  std::error_code ec;
  if (mail.empty() || !fs::is_directory(mail, ec)) return;
  RemoveIn(mail, OwnTemporaryName, keep);
  // Symbolic links to folders are not followed: only the store's own folders are listed.
  for (fs::recursive_directory_iterator it(mail, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      RemoveIn(it->path(), OwnTemporaryName, keep);
  }
}

}  // namespace zvl
