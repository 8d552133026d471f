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
// Deletes both files through `files`; true when neither is left.
bool DeleteQueuePair(const std::string& fileName, FileSystem& files = RealFileSystem());

}  // namespace zvl
