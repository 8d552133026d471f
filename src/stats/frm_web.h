#pragma once
// frmWeb, the statistics browser: the page view, the finger text, the URL box with the
// bookmarks, Back, Forward, the statistics page and Stop, the status and progress bars and the
// menus. It hosts the fetch engine and answers its surface; the rules live in browser_rules.h
// and fetch_engine.h.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <array>
#include <memory>

#include "stats/browser_surface.h"
#include "stats/fetch_engine.h"
#include "stats/finger_client.h"
#include "stats/qt_finger_socket.h"
#include "stats/qt_page_view.h"
#include "stats/qt_web_client.h"

namespace zvl {

class frmWeb : public QMainWindow, public BrowserSurface {
  Q_OBJECT
 public:
  explicit frmWeb(QWidget* parent = nullptr);
  ~frmWeb() override;

  // Loading: placement, check marks, settings, the pending command (runs to its end).
  void LoadWindow();
  void NavigateTo(const std::string& address);
  void ApplyBrowserSettings(const std::string& what);
  // The address of the link under the mouse, made absolute; empty with none.
  std::string AbsoluteLinkAddress() const;
  void NextClicked(int index);  // cmdNext: 0 Back, 1 Forward, 2 statistics page
  void AddBookmark();
  void ToggleProxy(int index);
  void ToggleAuto(int index);
  void Reload();
  void ShowFinger();
  void Print();
  void LinkActivated();
  // Hands an address to the load inbox (tmrLoad), as the window's own links do.
  void QueueLoad(const std::string& request) { SendToLoadInbox(request); }
  // AbortConnections' part: stop, images off, WebCancel, status texts cleared.
  void Abort();

  // The statistics refresh or a key update works in this window from a JobScope's start to
  // its end: the window is not deleted meanwhile (closing it hides it, and it goes once the
  // job has returned), no second job starts by the user's keys or menus, and a command sent
  // meanwhile waits for the end.
  class JobScope {
   public:
    explicit JobScope(frmWeb& w) : w_(w) { ++w_.jobs_; }
    ~JobScope() { w_.JobEnded(); }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

   private:
    frmWeb& w_;
  };
  bool JobRunning() const { return jobs_ > 0; }
  // The user's "&Refresh Stats" (Ctrl+E) and "Get &CPunk Keys" / "Get &Mix Keys".
  void RefreshClicked();
  void UpdateKeysClicked(int index);

  // BrowserSurface
  void SetStatusText(const std::string& text) override;
  std::string StatusText() const override;
  void SetSavedStatus(const std::string& text) override { savedStatus_ = text; }
  void ShowProgress(bool visible) override { barProgress->setVisible(visible); }
  long ProgressMax() const override { return barProgress->maximum(); }
  void SetProgressMax(long max) override { barProgress->setMaximum(static_cast<int>(max)); }
  void SetProgressValue(long value) override { barProgress->setValue(static_cast<int>(value)); }
  void ShowFingerText(const std::string& text) override;
  void HideFingerText() override { txtFinger->hide(); }
  bool Interactive() const override { return cboURL->isEnabled(); }
  void EnableControls(bool enabled) override;
  void ClearUrlText() override { cboURL->setEditText({}); }
  void SetBusyPointer(bool busy) override;
  ProxyMarks Proxies() const override;
  void MouseOverView() override;
  void FocusStop() override;

  PageView* WebClient1 = nullptr;
  QPlainTextEdit* txtFinger = nullptr;
  QComboBox* cboURL = nullptr;
  QLabel* lblURL = nullptr;
  std::array<QPushButton*, 3> cmdNext{};
  QPushButton* cmdCancel = nullptr;
  QProgressBar* barProgress = nullptr;
  std::array<QAction*, 2> mnuAuto{};
  std::array<QAction*, 3> mnuProxy{};
  std::unique_ptr<QtWebClient> web;
  std::unique_ptr<QtFingerSocket> socket;
  std::unique_ptr<FingerClient> finger;
  std::unique_ptr<FetchEngine> engine;
  // The link under the mouse as the page writes it (empty: none).
  std::string linkUnderMouse;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void ColourUrlLabel();
  void PlaceFromSettings();
  void StorePlacement();
  void Unload();
  void SendToLoadInbox(const std::string& request);
  bool HandleKey(int key, Qt::KeyboardModifiers mods);
  bool HandleUrlKey(QKeyEvent* key);
  bool UserMayStartJob() const;
  void JobEnded();
  std::string savedStatus_;
  bool unloaded_ = false;
  int jobs_ = 0;
  bool closeWhenDone_ = false;
};

}  // namespace zvl
