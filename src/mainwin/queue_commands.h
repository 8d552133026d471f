#pragma once
// The Queue menu, also the pop-up menu of lstQ: Give Priority and Delete over the selection,
// Change Profile and View Message of the current item, Refresh and Clear Que of the whole
// list, and the column sort. None of them touches the entry being sent.
#include <string>

namespace zvl {

// The menu opens: sets its entries' enabled states.
void OpenQueueMenu();
// mnuMultiQue(0) Give Priority, (1) Delete.
void ClickMultiQue(int index);
// The end of the label edit Change Profile starts on the current item: false when the new
// label is refused (the list shows the old one again).
bool QueueLabelEdited(const std::string& text);
// mnuViewQue: shows the current item's entry.
void ClickViewQue();
// mnuRefreshQue(0) Refresh, (1) Clear Que.
void ClickRefreshQue(int index);
// A click on the header of column k (1 to 8): the list sorts by it, dates and sizes by value.
void ClickQueueColumn(int column);

}  // namespace zvl
