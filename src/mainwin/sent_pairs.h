#pragma once
// Messages that went out but whose queue files could not be deleted. They must never go out
// again, not after a restart either, so the mark lives in the data folder ("ZVL2SENT.IDX", one
// line a pair: its path without extension, the identity of its control file, its profile
// label): the queue folder itself may be the reason the files stay (a folder the program may
// no longer write), so no mark there would hold. A mark goes once the pair is gone, deleted by
// the program's retries or by the user.
#include <set>
#include <string>

#include "platform/files.h"

namespace zvl {

inline constexpr char kSentPairListName[] = "ZVL2SENT.IDX";

// Marks the pair `fileName` as sent (on the disk and in St().mainwin.SentPairsLeft) and says
// in the log that the user must delete it.
void MarkSentPairLeft(const std::string& label, const std::string& fileName);

// Before each queue scan: the first one of a run takes the marks of earlier runs (and says
// again in the log that the pairs are still there); every scan tries the deletion again and
// lets go of the marks of pairs that are gone. Returns the pairs the scan must leave out.
std::set<std::string> SentPairsToSkip(FileSystem& files);

}  // namespace zvl
