/*
 * Runs the program's modal prompts through St().ui and turns each answer into text. The text and
 * folder prompts fill a request from their arguments and stored settings, and the window hands its
 * size or position back in that same request; the passphrase prompt passes only its directions.
 * Without a ui they return the empty text at once.
 */
#include "core/prompts.h"

#include <algorithm>
#include <vector>

#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"

namespace zvl {

namespace {

constexpr long kMaxListIndex = 300;
constexpr long kMaxHistoryIndex = 20;

// An empty cell gives -1, meaning no stored position; ChooseFolder writes a position back only
// when it is 0 or more, so -1 never reaches the cell.
long TwipsCell(const std::string& cell) {
  return Trim(cell).empty() ? -1 : static_cast<long>(SafeVal(cell));
}

std::vector<std::string> Lines(std::string& text, long maxIndex) {
  std::vector<std::string> lines;
  long last = SplitLines(text, lines, maxIndex, false);
  lines.resize(static_cast<std::size_t>(last + 1));
  return lines;
}

}  // namespace

int PromptFontSize() {
  return static_cast<int>(SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep])) + 8;
}

void OverwriteSecret(std::string& secret) { std::fill(secret.begin(), secret.end(), '@'); }

std::string AskInput(const std::string& message, const std::string& title, std::string& text,
                     int& asList, long& height, long& width, bool* cancelled) {
  // Set first so that the return without a ui and the return after Cancel both report a cancel;
  // only an accepted answer clears it.
  if (cancelled) *cancelled = true;
  Ui* ui = St().ui;
  if (!ui) return {};
  MultiInputRequest request;
  request.message = message;
  request.title = title;
  request.asList = asList != 0;
  if (request.asList)
    request.items = Lines(text, kMaxListIndex);
  else
    request.text = text;
  request.height = height;
  request.width = width;
  request.fontSize = PromptFontSize();
  MultiInputAnswer answer = ui->AskInput(request);
  // Copied back before the answer is tested, so the size of a cancelled window is kept too.
  height = request.height;
  width = request.width;
  if (!answer.ok) return {};
  if (cancelled) *cancelled = false;
  if (!request.asList) return answer.text;
  std::string chosen;
  for (std::size_t i = 0; i < request.items.size() && i < answer.ticked.size(); ++i)
    if (answer.ticked[i]) chosen += request.items[i] + kCrLf;
  return chosen;
}

std::string ChooseFolder(std::string& current, const std::string& title, std::string& history,
                         const std::string& prompt) {
  auto& st = St();
  if (!st.ui) return {};
  FolderRequest request;
  request.title = title;
  request.current = current;
  request.prompt = prompt;
  request.history = Lines(history, kMaxHistoryIndex);
  request.accept = [](const std::string& folder) { return EnsureDirectory(Trim(folder)); };
  request.left = TwipsCell(st.PData[PD::InputBoxLeft]);
  request.top = TwipsCell(st.PData[PD::InputBoxTop]);
  request.fontSize = PromptFontSize();
  std::string chosen = StripTrailingBackslash(st.ui->FolderWindow(request));
  if (request.left >= 0) st.PData[PD::InputBoxLeft] = std::to_string(request.left);
  if (request.top >= 0) st.PData[PD::InputBoxTop] = std::to_string(request.top);
  if (chosen.empty()) return {};
  current = chosen;
  std::string newHistory = chosen + kCrLf;
  const std::string key = Lower(chosen);
  // Offered entries that match the choice apart from case are dropped: choosing /B with /a, /b and
  // /c on offer stores /B, /a, /c.
  for (const auto& entry : request.history)
    if (Lower(entry) != key) newHistory += entry + kCrLf;
  history = newHistory;
  return chosen;
}

std::string AskPassphrase(const std::string& directions) {
  if (!St().ui) return {};
  std::string typed = St().ui->AskPassphrase(directions);
  std::string result;
  // Tested in place: a trimmed copy would be one more copy of the passphrase to overwrite.
  if (typed.find_first_not_of(' ') != std::string::npos) result = typed;
  // Wiped whether or not the entry was blank; result holds its own copy, which the caller must
  // wipe.
  OverwriteSecret(typed);
  return result;
}

}  // namespace zvl
