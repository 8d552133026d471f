#include "support/scripted_ui.h"

namespace zvl::test {

namespace {
template <class T>
T Take(std::deque<T>& q, T fallback) {
  if (q.empty()) return fallback;
  T v = q.front();
  q.pop_front();
  return v;
}
}  // namespace

int ScriptedUi::MsgBox(const std::string& text, int style, const std::string& title) {
  asked.push_back({"MsgBox", text, title, style, {}});
  return Take(msgBoxAnswers, mb::Cancel);
}

TimedBoxAnswer ScriptedUi::TimedMsgBox(const TimedBoxRequest& request) {
  asked.push_back({"TimedMsgBox", request.message, request.title, request.buttons, request});
  TimedBoxAnswer timedOut;
  timedOut.button = request.defaultButton;
  timedOut.answered = false;
  timedOut.checkValue = request.checkValue;
  return Take(timedAnswers, timedOut);
}

bool ScriptedUi::InputBox(const std::string& prompt, const std::string& title, std::string& value) {
  asked.push_back({"InputBox", prompt, title, 0, {}});
  auto a = Take(inputAnswers, {false, std::string()});
  if (a.first) value = a.second;
  return a.first;
}

std::string ScriptedUi::ChooseFile(const FileChoiceRequest& request) {
  asked.push_back({"ChooseFile", request.fileName, request.title, 0, {}});
  return Take(fileAnswers, std::string());
}

std::string ScriptedUi::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  asked.push_back({"ChooseFolder", initialFolder, title, 0, {}});
  return Take(folderAnswers, std::string());
}

int ScriptedUi::Count(const std::string& kind) const {
  int n = 0;
  for (const auto& a : asked) n += a.kind == kind;
  return n;
}

}  // namespace zvl::test
