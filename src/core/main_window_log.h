#pragma once
// What the libraries below the main window ask of it: the log and the status line, the
// scheduler's wake-up, and a few named operations on its panels. The main window's model
// (St().main) answers through St().mainLog once it is loaded (LoadMainWindowModel); until then,
// and in tests without one, St().mainLog is the null object: the log and the status line keep
// only what the program state holds (the error log, StatusText), the operations do nothing.
// Tests use FakeMainWindowLog (tests/support/fake_main_window_log.h).
#include <array>
#include <string>

namespace zvl {

class MainWindowLog {
 public:
  virtual ~MainWindowLog() = default;

  // The window repaints itself from its model.
  virtual void Refresh() = 0;

  // The log panel: one more entry (time and text; the panel keeps its own size limit).
  virtual void AppendLog(const std::string& entry) = 0;
  // A log category's pop-ups were switched off from a pop-up: its menu entry unticks.
  virtual void PopUpSwitchedOff(int category) = 0;
  // The error picture on the status bar (a click shows the error log).
  virtual void SetErrorPicture(bool visible) = 0;
  virtual bool ErrorPictureShown() = 0;
  // The status bar, the viewer's status pair and the icon show these two texts.
  virtual void ShowStatus(const std::string& text, const std::string& text2) = 0;

  // A job was requested: the scheduler's next pass starts within 100 ms once the window is up.
  virtual void WakeScheduler() = 0;

  // The retrieval's progress bar; a negative maximum or value keeps the one shown.
  virtual void SetProgress(long max, long value, bool visible) = 0;
  // One of the viewer's two status texts, and both read back for the viewer to show (false:
  // no main window, the viewer keeps what it shows).
  virtual void SetViewerStatus(int index, const std::string& text) = 0;
  virtual bool ViewerStatus(std::array<std::string, 2>& texts) = 0;

  // The explorer's two file lists read their folder again (a file was written or removed).
  virtual void RefreshFileLists() = 0;
  // The explorer's pattern and recent lists and the fonts: "Patterns", "Recent", "Fonts", or
  // "" for all three.
  virtual void RefreshMainLists(const std::string& which) = 0;
  // Ends the wait for an outside command line (its window closed or the program unloads).
  virtual void StopDosWait() = 0;
  // The Dial menu's "dial when needed" and "hang up when done" entries.
  virtual void SetDialOptions(bool dial, bool hangUp) = 0;
  // The scheduler is sending the outgoing queue for one of the send profiles.
  virtual bool SendingQueue() = 0;
  // Stops the sending of the outgoing queue: the Send box is unticked, as a click on it would.
  virtual void StopSendingQueue() = 0;
};

// The log and the status line of a program without a main window; St().mainLog after
// ResetState.
MainWindowLog& NullMainWindowLog();

// Writes an event to the log (category 0..5: queue, statistics refresh, retrieval, news,
// general, capability update); popUp shows it in a timed box unless the category's pop-ups are
// off; isError keeps it in the error log until the user acknowledges it.
void LogEvent(const std::string& text, int category, bool popUp, bool isError);
// The status line: text (or, when empty and new mail waits, the count of new messages) and
// text2. The first form writes the shown text back.
void SetStatus(std::string& text, const std::string& text2);
void SetStatus(const std::string& text, const std::string& text2);
// Scheduler request: the next pass examines `job` first and starts within 100 ms.
void RequestSchedulerJob(int job);

}  // namespace zvl
