/*
 * Reads and tidies the remailer list, finds one remailer's key block in the key ring, and merges
 * pasted keys into both files. The functions share no state of their own and work on the paths
 * passed in. Pasted text goes through two temporary files, one with the list lines and one with
 * the whole text, which ImportMixKeys then merges.
 */
#include "config/mix_keys_page.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/message_file.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "pgp/mix_keys.h"
#include "pgp/mix_list.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPastedLines = 1001;

std::string SystemError() { return std::strerror(errno); }

}  // namespace

bool LoadMixListPage(const fs::path& listPath, std::vector<std::string>& entries,
                     std::string& error) {
  entries.clear();
  std::string bytes;
  // Cleared first so that an error left by an earlier call is not reported for this read.
  errno = 0;
  if (!ReadFileBytes(listPath, bytes)) {
    error = SystemError();
    return false;
  }
  for (const std::string& line : AnyEndLines(bytes))
    if (!Trim(line).empty()) entries.push_back(Trim(line));
  // A stable sort keeps lines that differ only in case in file order, so loading a tidied file
  // again gives the same text and causes no rewrite.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  if (entries.empty()) return true;  // nothing read: the file is left as it is
  std::string tidy;
  for (const std::string& e : entries) tidy += e + "\r\n";
  if (tidy == bytes) return true;
  if (!WriteFileAtomic(listPath, tidy, &error)) return false;
  // The file has just changed, so a list cached from its earlier content must not be used again.
  DropMixListCache();
  return true;
}

bool MixKeyBlockOf(const std::string& listLine, const fs::path& keyRingPath, std::string& block) {
  block.clear();
  std::string bytes;
  if (!ReadFileBytes(keyRingPath, bytes)) return false;
  const std::vector<std::string> lines = AnyEndLines(bytes);
  const std::size_t n = lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (lines[i] != listLine) continue;
    std::size_t j = i + 1;
    while (j < n && Trim(lines[j]).empty()) ++j;
    if (j >= n || lines[j] != kMixKeyBegin) continue;
    // The line after the begin marker must occur within the list line, or the search goes on. The
    // test for an empty line is needed because find would match an empty string anywhere.
    if (j + 1 >= n || lines[j + 1].empty() || listLine.find(lines[j + 1]) == std::string::npos)
      continue;
    block = listLine + "\r\n\r\n" + kMixKeyBegin + "\r\n";
    // Ends at the end marker or the first blank line. Past the end of the file a line counts as
    // blank, so a block cut short also ends the loop.
    for (std::size_t k = j + 1;; ++k) {
      const std::string line = k < n ? lines[k] : std::string();
      block += line + "\r\n";
      const std::string t = Trim(line);
      if (t == kMixKeyEnd || t.empty()) break;
    }
    return true;
  }
  return true;
}

int AddMixKeysFromText(const std::string& text, const fs::path& listPath,
                       const fs::path& keyRingPath, std::string& error) {
  std::string plain = ReplaceAll(text, "- -----", "-----");
  std::vector<std::string> lines;
  const long last = SplitLines(plain, lines, kMaxPastedLines - 1, true);
  std::string listLines, keyText;
  int count = 0;
  for (long i = 0; i <= last; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    MixListEntry entry;
    const std::string trimmed = Trim(line);
    if (!trimmed.empty() && ParseMixListLine(trimmed, entry)) {
      listLines += trimmed + "\r\n";
      ++count;
    }
    // Every line is kept, list lines included, because a key block is found by the list line above
    // it.
    keyText += line + "\r\n";
  }
  if (count == 0) return 0;
  const fs::path work = St().PData[PD::WorkFolder];
  const fs::path listFile = CreateTempFile(work);
  // The second file is tried only if the first was made, so errno still describes the failure that
  // matters.
  const fs::path keysFile = listFile.empty() ? fs::path() : CreateTempFile(work);
  bool written = !keysFile.empty() && WriteFileAtomic(listFile, listLines, &error, 0600) &&
                 WriteFileAtomic(keysFile, keyText, &error, 0600);
  if (listFile.empty() || keysFile.empty()) error = SystemError();
  if (written) {
    std::string title;
    count = ImportMixKeys(listFile, keysFile, listPath, keyRingPath, true, title);
  }
  // With an error code, remove does not throw, and a failed clean-up leaves the result unchanged.
  std::error_code ec;
  if (!listFile.empty()) fs::remove(listFile, ec);
  if (!keysFile.empty()) fs::remove(keysFile, ec);
  return written ? count : -1;
}

}  // namespace zvl
