#pragma once
// The parts of a queued message: the method each attachment is sent with, the MIME header of a
// part and the encoding of a part's file.
#include <string>

#include "book/queue_run.h"

namespace zvl {

class BookDocument;

// The method of an attachment sent as binary data.
inline const std::string kOctetStream = "MIME base64 application/octet-stream";

// The part method a file's extension suggests, or its content when the extension says nothing.
std::string MethodByExtension(const std::string& path);

// The MIME header lines of one part, each ended by CR LF. `charset` names the character set
// of an 8-bit or quoted-printable text part (empty: ISO-8859-1). A file name is written as a
// quoted-string with `"` and `\` escaped and line breaks made blanks.
std::string PartHeader(const std::string& method, const std::string& fileName,
                       const std::string& charset = "");

// True when EncodeFile writes an encoded copy for the method (base64, quoted-printable, uue).
bool NeedsEncoding(const std::string& method);

// The part's content: `input` itself when the method needs no encoding, else `output` holding
// the encoded file; "" with `errText` on failure (the output then removed). Uses the shared
// encoder under EncoderBusy, which is cleared however this returns.
std::string EncodeFile(const std::string& input, const std::string& output,
                       const std::string& method, std::string& errText);

// The attachment step of a Queue run: checks the attachment options and fills the attachment
// rows of run.PartTable, run.AttachmentCount, run.IsMime and, with Show Attachment In Subject,
// the run's Subject.
StageOutcome AttachmentStep(QueueRun& run, BookDocument& doc);

}  // namespace zvl
