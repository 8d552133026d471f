/*
 * Plays the user's part in tests. A question is copied into `asked`, then answered from the front
 * of the queue for its kind, so answers are used in the order a test queued them. An empty queue
 * yields a neutral fallback, so no question blocks. Error reports take no answer: they go to
 * `dosErrors` and an optional callback.
 */
#include "support/scripted_ui.h"

namespace zvl::test {

namespace {
// Takes the queue by reference and removes what it returns, so each answer serves one question. An
// empty queue is left alone and gives `fallback`.
template <class T>
T Take(std::deque<T>& q, T fallback) {
  if (q.empty()) return fallback;
  T v = q.front();
  q.pop_front();
  return v;
}
ScriptedUi::Asked Record(const std::string& kind, const std::string& text, const std::string& title,
                         int style) {
  ScriptedUi::Asked a;
  a.kind = kind;
  a.text = text;
  a.title = title;
  a.style = style;
  return a;
}

}  // namespace

int ScriptedUi::MsgBox(const std::string& text, int style, const std::string& title) {
  asked.push_back(Record("MsgBox", text, title, style));
  return Take(msgBoxAnswers, mb::Cancel);
}

TimedBoxAnswer ScriptedUi::TimedMsgBox(const TimedBoxRequest& request) {
  Asked a = Record("TimedMsgBox", request.message, request.title, request.buttons);
  a.timed = request;
  asked.push_back(a);
  // Used when no answer is queued: the box acts as if its time ran out, with the default button
  // and the check box as requested.
  TimedBoxAnswer timedOut;
  timedOut.button = request.defaultButton;
  timedOut.answered = false;
  timedOut.checkValue = request.checkValue;
  return Take(timedAnswers, timedOut);
}

bool ScriptedUi::InputBox(const std::string& prompt, const std::string& title, std::string& value) {
  asked.push_back(Record("InputBox", prompt, title, 0));
  auto a = Take(inputAnswers, {false, std::string()});
  // On a cancel the caller's `value` keeps what it held.
  if (a.first) value = a.second;
  return a.first;
}

std::string ScriptedUi::ChooseFile(const FileChoiceRequest& request) {
  Asked a = Record("ChooseFile", request.fileName, request.title, 0);
  a.file = request;
  asked.push_back(a);
  return Take(fileAnswers, std::string());
}

FileChoiceAnswer ScriptedUi::ChooseFileAndFilter(const FileChoiceRequest& request) {
  FileChoiceAnswer answer;
  // ChooseFile does the recording, so this question counts as "ChooseFile". A filter answer is
  // consumed even when the path comes back empty.
  answer.path = ChooseFile(request);
  answer.filterIndex = Take(filterAnswers, request.filterIndex);
  return answer;
}

std::string ScriptedUi::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  asked.push_back(Record("ChooseFolder", initialFolder, title, 0));
  return Take(folderAnswers, std::string());
}

MultiInputAnswer ScriptedUi::AskInput(MultiInputRequest& request) {
  Asked a = Record("AskInput", request.message, request.title, 0);
  // Copied before the size changes below, so `asked` keeps the size the caller sent.
  a.input = request;
  asked.push_back(a);
  InputWindowAnswer s = Take(inputWindowAnswers, InputWindowAnswer{});
  if (s.height) request.height = s.height;
  if (s.width) request.width = s.width;
  MultiInputAnswer answer;
  answer.ok = s.ok;
  answer.text = s.text;
  answer.ticked = s.ticked;
  // A list gets one tick per item: {true} scripted for three items becomes {true, false, false},
  // and surplus ticks are dropped.
  if (request.asList) answer.ticked.resize(request.items.size(), false);
  return answer;
}

std::string ScriptedUi::FolderWindow(FolderRequest& request) {
  Asked a = Record("ChooseFolder", request.current, request.title, 0);
  a.folder = request;
  asked.push_back(a);
  std::string chosen = Take(folderAnswers, std::string());
  // An empty answer is already a cancel, so `accept` is not asked about it.
  if (!chosen.empty() && request.accept && !request.accept(chosen)) chosen.clear();
  return chosen;
}

std::string ScriptedUi::AskPassphrase(const std::string& directions) {
  asked.push_back(Record("AskPassphrase", directions, "", 0));
  return Take(passphraseAnswers, std::string());
}

int ScriptedUi::Count(const std::string& kind) const {
  int n = 0;
  for (const auto& a : asked) n += a.kind == kind;
  return n;
}

std::vector<std::string> ScriptedUi::Texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const auto& a : asked)
    if (a.kind == kind) out.push_back(a.text);
  return out;
}

void ScriptedUi::ShowDosError(const std::string& tag, const std::string& message,
                              const std::string&) {
  // Recorded first, so the callback already finds this error in `dosErrors`.
  dosErrors.push_back({tag, message});
  if (onDosError) onDosError(tag, message);
}

}  // namespace zvl::test
