#pragma once
#include <string>

namespace zvl {

// Message box styles and answers, with the values the stored settings and callers use.
namespace mb {
constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4,
              RetryCancel = 5;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr int DefaultButton1 = 0, DefaultButton2 = 256, DefaultButton3 = 512;
constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace mb

// What the timed message box is asked to show (see TimedMsgBox in core).
struct TimedBoxRequest {
  std::string message;
  std::string title;
  int buttons = 0;        // button code 0..5, used when caption1 is empty
  int defaultButton = 1;  // 1..3
  int seconds = 0;        // 0: no count-down
  std::string caption1, caption2, caption3;
  std::string checkText;  // empty: no check box
  int checkValue = 0;     // in and out
};

struct TimedBoxAnswer {
  int button = 1;         // position 1..3 of the button that ended the box
  bool answered = false;  // false when the count-down closed it
  int checkValue = 0;
  bool unloadedFromOutside = false;
};

enum class FileChoice { Open, Save };

struct FileChoiceRequest {
  FileChoice kind = FileChoice::Open;
  std::string title;
  std::string initialFolder;
  std::string fileName;
  std::string filter;  // "Text (*.txt)|*.txt|All (*.*)|*.*"
  int filterIndex = 1;
};

// Everything logic asks the user goes through this; the program answers with windows,
// tests from a script.
class Ui {
 public:
  virtual ~Ui() = default;
  // A plain message box; `style` combines a button set, an icon and a default button.
  virtual int MsgBox(const std::string& text, int style, const std::string& title) = 0;
  virtual TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& request) = 0;
  // Returns false when the user cancels; `value` holds the default on entry, the answer on exit.
  virtual bool InputBox(const std::string& prompt, const std::string& title, std::string& value) = 0;
  // The chosen path, or empty on cancel.
  virtual std::string ChooseFile(const FileChoiceRequest& request) = 0;
  virtual std::string ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
};

}  // namespace zvl
