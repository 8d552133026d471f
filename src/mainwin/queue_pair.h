#pragma once
// The two files of a queue entry: the control file ".Q0" and the body ".Q1", found without
// regard to the case of the extension, as the queue scan lists them.
#include <string>

#include "platform/files.h"

namespace zvl {

// The path of the entry's file with `extension` (".Q0" or ".Q1"); empty when it is missing.
std::string QueuePairFile(const std::string& fileName, const std::string& extension);
// Both files are there.
bool QueuePairComplete(const std::string& fileName);
// Deletes both files, the control file first: the body goes only once the control file is
// gone, so a failure never leaves a control file without its body, and the queue list never
// finds a half-deleted entry. True when neither file is left. (An end between the two leaves
// a body alone, which the next start removes.)
bool DeleteQueuePair(const std::string& fileName, FileSystem& files = RealFileSystem());

}  // namespace zvl
