#pragma once

namespace zvl {

// Adds a letter to the viewer's command inbox (its update timer's Tag) and arms the timer,
// only while the viewer is loaded: "D" rebuilds the folder tree and list, "F" reloads the list.
void SendViewerCommand(char letter);

}  // namespace zvl
