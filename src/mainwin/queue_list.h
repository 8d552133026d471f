#pragma once
// The outgoing queue list: the main window's index of the queue folder (QueueList in
// St().mainwin) and its view, the items of lstQ. Every queued message is a pair of files, the
// control file ".Q0" and the body ".Q1"; RefreshQueue lists the pairs not listed yet and gives
// each its earliest send time.
#include <string>

#include "core/main_window.h"
#include "mainwin/mainwin_state.h"

namespace zvl {

inline constexpr int kQueueSlots = 1500;  // slots 1 to 1500 hold entries
inline constexpr char kDummyOrigin[] = "~Dummy~";
inline constexpr char kReliableOrigin[] = "~Reliable~";

// Lists every pair of the queue folder that is not listed yet, then sorts lstQ and sets the
// Queue tab's count. Waits for QueueLock (pumping events) and holds it while it runs.
void RefreshQueue();

// Waits, pumping events, until QueueLock is free, then takes it.
void TakeQueueLock();

// The Queue tab's caption: its base caption, with " [" count "]" while the list has items.
std::string QueueTabCaption();

// LostFocus of either latency box: both are rewritten as h:mm, the upper one first, and the
// lower one never above the upper one.
void NormalizeLatencyBoxes();

// Texts of the list's columns.
std::string QueueSizeText(long long bytes);      // whole kilobytes, rounded up past 0.001
std::string QueueDateSortText(double date);      // "00046373.2951388": text order is date order
std::string QueueSizeSortText(long long bytes);  // ten digits
QueueItem QueueRow(int slot, const QueueEntry& entry);

}  // namespace zvl
