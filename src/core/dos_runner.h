#pragma once
// The runner of outside command lines. Every outside program (pgp, mixmaste, the wipe command)
// runs as one command line through our helper `zvl2dos` in the program folder, which runs it
// through /bin/sh in the requested folder, appends its output to the output file and leaves
// the job tag file "<tag>.TAG" in the user's own program folder (UserProgramFolder, the
// helper's working folder) when a tagged job has ended.
//
// The helper's line (one argument of the helper) is, with nothing between the pieces:
//   [":" folder "::"] ["T" tag] letter command [">>" output file]
// letter: "P" for the paused window (style 1), "D" for any other; lower case when the line
// comes with a display text or a passphrase. The output file's path is quoted for the shell.
//
// Secrets: a command never carries a passphrase. A caller hands it separately; it travels to
// the helper through a pipe, and the command reads it from the inherited descriptor whose
// number stands in the environment variable PGPPASSFD (as PGP 2.6 read passphrases), one line
// ending in LF. The display text carries "***Passphrase***" where a line once held it.
#include <cstddef>
#include <string>
#include <vector>

namespace zvl {

struct MainWindowModel;

namespace dos {
// Run modes.
constexpr int Wait = 0;     // block until the helper ends (at most 300 s), no event pumping
constexpr int Start = 1;    // start and return at once
constexpr int WaitJob = 2;  // start, then wait for the job tag file while pumping events
// Window styles callers pass.
constexpr int Hidden = 0, Paused = 1, Visible = 99;
constexpr long WaitLimitMs = 300000;
// What a wait that timed out reads as the exit code: the process still runs.
constexpr long StillActive = 259;
}  // namespace dos

// The helper's file name in the program folder.
inline constexpr char kDosHelperName[] = "zvl2dos";
// The environment variable that names the descriptor a passphrase can be read from.
inline constexpr char kPassFdVariable[] = "PGPPASSFD";
// The wipe command used when the setting is empty or names the old DOS wipe program, which
// does not exist here: overwrite the file, then delete it. The path follows as one argument.
inline constexpr char kDefaultWipeCommand[] = "shred -u";

// While the program clock holds a signing moment (ShiftClockForPgpStamp), every program the
// runner starts finds it in this variable ("YYYYMMDDTHHMMSS", GMT), the way a shifted system
// clock once reached every program; our pgp hands it to GnuPG as the signature time.
inline constexpr char kSigningTimeVariable[] = "ZVL_PGP_STAMP";

// The longest helper line (everything after the helper's name) that can run: the system's
// limit for one program argument.
std::size_t DosLineLimit();

// Runs `command` through the helper. `windowStyle` above 6 runs as 1 and is written back;
// style 1 always waits for the job (mode 2). `outputFile`: "NUL" asks for no output file,
// anything else for a new one, whose path is written back (the empty text when none was
// made). `displayText`: the command as it may be shown; empty for none. `folder`: the
// command's working folder (empty: the user's own program folder). `passphrase`: when given and not
// empty, handed to the command through PGPPASSFD; it is overwritten with "@" before the
// runner returns, whatever happened.
void RunDosCommand(const std::string& command, int& windowStyle, std::string& outputFile,
                   const std::string& displayText, const std::string& folder, int mode,
                   std::string* passphrase = nullptr);
// The same for callers that need nothing written back.
void RunDosCommand(const std::string& command, int windowStyle, const std::string& outputFile,
                   const std::string& displayText, const std::string& folder, int mode,
                   std::string* passphrase = nullptr);

// Starts a program (an argument list: nothing is re-read by a shell) with the window style
// (0 hidden, else in the desktop's terminal when there is a display) and waits for it at
// most `timeoutMs` ms (0: without limit, then written back as -1). `exitCode` gets its exit
// code, or dos::StillActive after a time-out (the program is left running). False, at once,
// when the program cannot be started.
bool ShellWait(const std::vector<std::string>& argv, long windowStyle, long& timeoutMs,
               long& exitCode);

// Wipes one file with the wipe command (PData 11; kDefaultWipeCommand when empty or the old
// DOS default), the path as one quoted argument, hidden and waited for. A file that survives
// leads to a Retry/Cancel question. An empty path or a missing file: nothing happens.
void WipeFile(const std::string& path);

// The tick of the main window's tmrDOS: ends the wait when the job tag file is there or no
// job is waited for, else counts the tick and gives up with "TIMEOUT" after
// 300000 ms / interval ticks. The runner installs it on the timer when it first waits.
void DosTimerTick();
void InstallDosTimer(MainWindowModel& main);

// The text of a failed command's output file as the DOS error window shows it: the first
// 31000 characters with every BEL removed; empty when the path is empty, the file is gone or
// cannot be read.
std::string DosErrorDetails(const std::string& outputPath);

// Shows the DOS error window modally (Ui::ShowDosError), or a plain message box when no
// window is installed.
void ShowDosErrorWindow(const std::string& outputPath, const std::string& message);

}  // namespace zvl
