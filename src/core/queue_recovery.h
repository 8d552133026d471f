#pragma once
// What an end in the middle of queue work can leave in the queue folder, and its removal at
// start-up.
//
// A queueing run writes its entries held (".T0"/".T1") and commits them as one: it writes the
// run's commit marker (the base + ".QC") before it renames the first entry to ".Q0"/".Q1" and
// removes it after the last, and a failed commit removes every file of the run before the
// marker. A marker found at start-up is a commit the program did not finish: none of its
// entries was reported queued, so the whole run is removed, and no part of it is ever sent.
#include <string>

#include "platform/files.h"

namespace zvl {

// The commit marker of the run `base` in the queue folder `folder`.
std::string QueueCommitMarkerPath(const std::string& folder, const std::string& base);

// Run at start-up before the queue is first listed: removes every run whose commit marker is
// still there (the control files first, the marker last, so a second end on the way leaves the
// marker for the next start), the held entries of runs that never reached their commit, a body
// (".Q1") whose control file is gone, and the temporary files of the program's writes. Only
// files of the program's own name forms are touched; an empty folder setting touches nothing.
void RecoverQueueFolder(const std::string& folder, FileSystem& files = RealFileSystem());

}  // namespace zvl
