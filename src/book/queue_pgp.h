#pragma once
// The PGP step of a queueing run: one part of the message encrypted, signed or both.
#include <string>

#include "book/queue_run.h"

namespace zvl {

class BookDocument;

// Makes the content file of row `r` (which has an EncryptKey or a SignKey): `content` is empty
// with run.StageError set when PGP or the encoding failed; `armour` tells whether it is a PGP
// armour block. Error (run.ErrorText set) only for an empty conventional passphrase with the
// PGP library, or a replay copy that could not be written.
StageOutcome PgpPartStep(QueueRun& run, const BookDocument& doc, int r, std::string& content,
                         bool& armour);

}  // namespace zvl
