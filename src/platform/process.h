#pragma once
// The one way this program starts another: an argument list (never a line a shell re-reads),
// the child's descriptors and environment said in one request, and one handle to wait for it
// (with a time-out, with or without running events meanwhile), read what it wrote and end it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zvl {

// Where one of the child's standard streams goes.
enum class ChildStream {
  Null,        // /dev/null
  Inherit,     // ours, as it is
  Descriptor,  // a descriptor of ours, given in the request
  Collect,     // a pipe read into ChildProcess::Output() / Errors()
};

struct ProcessRequest {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up in PATH
  std::string cwd;                // empty: ours

  std::vector<std::string> setEnv;    // "NAME=value": replaces any inherited NAME
  std::vector<std::string> unsetEnv;  // names of ours not handed on

  ChildStream in = ChildStream::Null;  // Null, Inherit or Descriptor
  ChildStream out = ChildStream::Null;
  ChildStream err = ChildStream::Null;
  int inFd = -1, outFd = -1, errFd = -1;  // for ChildStream::Descriptor
  bool errToOut = false;  // standard error goes where standard output goes (err is ignored)

  // Descriptors of ours the child gets at the numbers given: {child's number, ours}.
  std::vector<std::pair<int, int>> handOver;
  // Data the child reads from the descriptor number given: a pipe filled and closed before
  // the child starts, so each must fit a pipe (under 64 KiB). Passphrases travel this way.
  std::vector<std::pair<int, std::string>> inputs;
  // A descriptor number of the child whose writes are read into ChildProcess::Status().
  int statusFd = -1;
  // The collected streams (Collect, statusFd) go to memory files read once the child has
  // ended, not to pipes read as it writes: no wake-up for each write, for a short run waited
  // for without a pump. Output() and the others are filled only when the child has ended.
  bool collectInMemory = false;
  // The child starts on the processor the calling thread runs on, and the thread stays there
  // until the child has ended: the child's start and the wake-up at its end stay on one
  // processor. On a virtual machine a wake-up across processors costs more than a short
  // helper's whole start. The child itself is free to move once it runs. Not with detach.
  bool waitOnThisCpu = false;

  bool newSession = false;  // the child leads a session of its own (no terminal of ours)
  // Descriptors of ours not marked close-on-exec stay open in the child (a shell line that
  // names one, "PGPPASSFD=7 pgp ..."). Otherwise the child gets only what is asked for above.
  bool keepOpenDescriptors = false;
  // The program runs under a go-between that waits for it: Kill() then ends the wait and
  // leaves the program running by itself, with nobody's zombie left when it ends.
  // ExitCode() is then the go-between's, which passes the program's on.
  bool detach = false;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is killed (of a detached one, the go-between), so none is left
  // unreaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program. False with `error` set when it cannot be found or started; the child
  // has then gone.
  bool Start(const ProcessRequest& request, std::string& error);

  // Waits up to `timeoutMs` ms (0: without limit) for the child to end and its collected
  // streams to close, reading them meanwhile; `pump` (when given) runs between looks. True
  // when it ended.
  bool Wait(long timeoutMs, const std::function<void()>& pump = {});

  bool Started() const { return started_; }
  bool Ended() const { return ended_; }
  // The exit code; 128 + the signal's number when a signal ended it; -1 until it ends.
  int ExitCode() const { return exitCode_; }
  bool Signalled() const { return signalled_; }

  // Ends the child at once (SIGKILL) and reaps it; of a detached start only the go-between
  // ends, and the program goes on by itself.
  void Kill();

  const std::string& Output() const { return output_; }
  const std::string& Errors() const { return errors_; }
  const std::string& Status() const { return status_; }

 private:
  void ReadPipes(int waitMs);
  void ReadMemoryFiles();
  bool Reaped();
  void ClosePipes();
  void ReleaseCpu();

  int pid_ = -1;
  bool started_ = false;
  bool ended_ = false;
  bool signalled_ = false;
  int exitCode_ = -1;
  int outPipe_ = -1, errPipe_ = -1, statusPipe_ = -1;
  int pidFd_ = -1;         // readable when the child has ended; -1 where the system has none
  bool inMemory_ = false;  // the collected streams are memory files (collectInMemory)
  // The calling thread's processors before a start with waitOnThisCpu; empty when not held.
  std::vector<unsigned char> heldCpus_;
  std::string output_, errors_, status_;
};

// The full path of a program name through PATH (a name with "/" as it is, when executable);
// empty when none.
std::string FindProgram(const std::string& name);

}  // namespace zvl
