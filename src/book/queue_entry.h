#pragma once
// The writer of outgoing queue entries (QueueFiles, see queue_files.h) and the commit of a
// run's held entries.
//
// Every file is first written whole under a held name (".T0" control, ".T1" body) with mode
// 0600. A committed entry is made visible by renaming its body to ".Q1" before its control
// file to ".Q0": the queue list looks for control files only, so it never finds one whose
// body is missing. A body left alone by an end between the two is removed at the next start.
#include <string>

namespace zvl {

// What AddQueueEntry takes a packet from.
namespace queuesource {
constexpr int BodyFile = 0;      // one file, one entry
constexpr int MixmasterOut = 1;  // any other value: the Mixmaster outputs p, or p.1, p.2, ...
}  // namespace queuesource

// The label of a send profile on line 3 of a control file: "UNIX" for profile 15, else the
// profile's nickname when it is not blank, else the profile number plus 1.
std::string QueueProfileLabel(int profile);

// A control file: the "ZVL2_QMAIL" marker, "#" creation time "#" (the date alone at
// midnight), the profile label, the origin, five empty lines, the recipient line and the
// header text, every line ended by CR LF.
std::string QueueControlText(double created, const std::string& label, const std::string& origin,
                             const std::string& recipientLine, const std::string& headerText);

// The entry path (without extension) of entry `number` of `base` in the queue folder Cnf(0,1).
std::string QueueEntryPath(const std::string& base, int number);

// Writes one queue entry per packet. `bodySource`: the packet file (kind BodyFile) or the
// Mixmaster output path; each source file is deleted once its entry is written. `base`: empty
// draws a new base that no file of the queue folder begins with (written back). `number`: the
// last entry number of the run, raised by one per entry. `held`: write ".T0"/".T1" and leave
// them for CommitQueueEntries; otherwise the entries are committed at once while the base is
// held in QueueBaseInProgress(10).
// Returns the empty text on success. On any failure nothing of this call stays in the queue
// folder, the sources are deleted, `number` is restored and QueueBaseInProgress(10) emptied;
// the result is Lang(LangId::MixmasterOutputCannotQueued) CR
// Lang(LangId::MixmasterOutputLacksToLine) for a Mixmaster output without "To: " line or "::" line,
// else Lang(LangId::UnexpectedError) CR the reason.
std::string AddQueueEntry(const std::string& bodySource, const std::string& recipient,
                          const std::string& headerText, const std::string& origin, int sourceKind,
                          int profile, std::string& base, int& number, bool held);

// Commits a run's held entries 1 to `count` of `base` as one: all of them become sendable, or
// none does, also when the program ends on the way (core/queue_recovery.h). The run's commit
// marker is written first; then each entry's ".T1" becomes ".Q1" and its ".T0" ".Q0" (the
// queue list looks for control files, so it never finds one without its body); the marker is
// removed last. QueueBaseInProgress(slot) holds the base meanwhile; the cell is left for the
// run's end to empty. Returns the empty text, or Lang(LangId::UnexpectedError) CR the reason of
// the step that failed; every file of the run is then removed, the marker last. The file
// operations are St().book.queueFiles' when set.
std::string CommitQueueEntries(const std::string& base, int count, int slot);

}  // namespace zvl
