#pragma once
// Window commands: no window calls another window's code. A sender writes its command into the
// receiver's inbox (a timer's Tag) and arms the timer; the receiver handles it on the tick.
// This file holds the inboxes of the message book and nym book windows (BookCommand,
// NymBookCommand) in a plain form the windows own, the two senders RunWebCommand and
// BroadcastBookCommand and the help page names. The statistics browser's inbox
// (WebLoadRequest) is its StatsLoadInbox (core/stats_browser.h).
#include <array>
#include <functional>
#include <string>

#include "platform/timer.h"

namespace zvl {

// The web commands waiting for the statistics browser (PendingWebCommand).
inline constexpr char kRefreshStats[] = ":::RefreshStats:::";
inline constexpr char kUpdateCPunkKeys[] = ":::UpdateCPunkKeys:::";
inline constexpr char kUpdateMixKeys[] = ":::UpdateMixKeys:::";
inline constexpr char kUpdateBothKeys[] = ":::UpdateBothKeys:::";
// The WebLoadRequest that makes the browser apply its settings again.
inline constexpr char kReloadRequest[] = ":::Reload:::";

// The inbox of one message book window (kind 0) or nym book window (kind 1) in its slot: the
// timer tmrReload, whose Tag collects command letters. On the tick the timer stops; while the
// slot is busy (DocumentBusy) the letters stay in the Tag until the timer is armed again;
// otherwise they are taken, the Tag emptied, and OnCommand handles them (nothing for an empty
// command). The window registers the inbox in St().BookWindows / NymBookWindows at its slot.
struct DocumentInbox {
  DocumentInbox(TimerBackend* timers, int kind, int slot);
  DocumentInbox(const DocumentInbox&) = delete;
  DocumentInbox& operator=(const DocumentInbox&) = delete;

  int kind;
  int slot;
  Timer tmrReload;
  std::string cboNymTag;  // the path the "L" command loads; the template book of "N"
  // The other data tags of a message book window's commands, written by the sender: "N" the
  // message file, the signing key, the recipient (1) and the nym book (2); "Y" the file to
  // quote and the quoting mode.
  std::string txtSubjectTag, cboNCTag;
  std::array<std::string, 3> cboToTag;
  std::function<void(const std::string& letters)> OnCommand;

  void Tick();
};

// Drives the statistics browser: 0 show a page (`address`, or the statistics page when it is
// empty and exists); 1 refresh statistics; 2 update Cypherpunk keys; 3 update Mixmaster keys;
// 4 both key updates; 5 open the manual page of `topic` (with `address` as its anchor). Other
// kinds do nothing. Nothing is shown while no browser is installed (St().statsBrowser is the null
// object); a command of kinds 1 to 4 then waits in PendingWebCommand for the browser's first
// load.
void RunWebCommand(int kind, const std::string& address, const std::string& topic);

// Appends `letters` to the inbox of every open message book and nym book window, slot by slot,
// and arms it. A slot without a registered window is skipped.
void BroadcastBookCommand(const std::string& letters);

// Help pages in the program folder. The guides: 'B' beginner's guide, 'T' troubleshooting,
// 'R' remailer reference; the page for the language (PData 0), else its "-en" page (not tested
// further). The manual page of a topic: the language's, else the "-en" one; empty when neither
// exists.
std::string GuidePagePath(char guide);
std::string ManualPagePath(const std::string& topic);
// The manual's "-en" page name of a topic, whether it exists or not.
std::string ManualEnglishPagePath(const std::string& topic);
// The statistics page the browser writes.
std::string StatsPagePath();

}  // namespace zvl
