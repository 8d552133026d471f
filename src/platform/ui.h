#pragma once
#include <functional>
#include <string>
#include <vector>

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

// What the file dialog answered: the chosen path (empty on cancel) and the 1-based index of
// the filter the user had chosen.
struct FileChoiceAnswer {
  std::string path;
  int filterIndex = 1;
};

// The window of AskInput: a multi-line text to edit, or a list of entries to tick.
struct MultiInputRequest {
  std::string message, title;
  std::string text;     // text mode: the text box's initial content
  bool asList = false;  // list mode: `items`, the first one ticked
  std::vector<std::string> items;
  long height = 0, width = 0;  // twips; 0 keeps the window's initial size. Written back
                               // with the size the window had when it closed.
  int fontSize = 8;            // points, for the text box and the list
};

struct MultiInputAnswer {
  bool ok = false;           // closed with OK (Cancel and the close box give false)
  std::string text;          // text mode: the edited text
  std::vector<bool> ticked;  // list mode: one flag per entry
};

// The folder window of ChooseFolder: a folder typed or picked, a history of recent folders.
struct FolderRequest {
  std::string title, current, prompt;  // prompt empty: the window's own label
  std::vector<std::string> history;
  // Asked on OK with the folder typed or picked; false keeps the window open.
  std::function<bool(const std::string&)> accept;
  long left = -1, top = -1;  // twips; -1: centred. Written back with the window's position.
  int fontSize = 8;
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
  virtual bool InputBox(const std::string& prompt, const std::string& title,
                        std::string& value) = 0;
  // The chosen path, or empty on cancel.
  virtual std::string ChooseFile(const FileChoiceRequest& request) = 0;
  // The same with the filter chosen; a Ui that cannot tell answers the request's own.
  virtual FileChoiceAnswer ChooseFileAndFilter(const FileChoiceRequest& request) {
    return {ChooseFile(request), request.filterIndex};
  }
  virtual std::string ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
  // The multi-line input window (frmMultiBox); the request's size is written back.
  virtual MultiInputAnswer AskInput(MultiInputRequest& request) = 0;
  // The folder window (frmFolder): the folder chosen (as typed), empty on cancel.
  virtual std::string FolderWindow(FolderRequest& request) = 0;
  // The passphrase window (frmPass): the text typed, as typed; empty when it was left with Esc
  // or closed. The window's own copy is overwritten before this returns.
  virtual std::string AskPassphrase(const std::string& directions) = 0;
  // Reports an outside command that failed: the message and, on request, the command's output
  // file `tag`. A Ui without a window of its own for it shows the message in a plain box
  // titled `title`.
  virtual void ShowDosError(const std::string& tag, const std::string& message,
                            const std::string& title) {
    (void)tag;
    MsgBox(message, mb::OKOnly | mb::Critical, title);
  }
};

// What logic gets when no Ui is set (tools, tests that script no answers): nobody answers.
// A message box gives `unansweredBox`, the answer its caller takes for "no one was asked";
// every other prompt is cancelled.
class NullUi : public Ui {
 public:
  explicit NullUi(int unansweredBox = mb::Cancel) : unansweredBox_(unansweredBox) {}
  int MsgBox(const std::string&, int, const std::string&) override { return unansweredBox_; }
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& request) override {
    TimedBoxAnswer a;
    a.button = request.defaultButton;
    a.checkValue = request.checkValue;
    return a;
  }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  std::string ChooseFile(const FileChoiceRequest&) override { return {}; }
  std::string ChooseFolder(const std::string&, const std::string&) override { return {}; }
  MultiInputAnswer AskInput(MultiInputRequest&) override { return {}; }
  std::string FolderWindow(FolderRequest&) override { return {}; }
  std::string AskPassphrase(const std::string&) override { return {}; }

 private:
  int unansweredBox_;
};

}  // namespace zvl
