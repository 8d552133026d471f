#include "pgp/spgp_process.h"

#include <gpgme.h>

#include <algorithm>

#include "platform/process.h"

namespace zvl::gpg {

ChildResult RunChild(const ChildRun& run) {
  ChildResult result;
  ProcessRequest request;
  request.argv = run.argv;
  request.setEnv = run.env;
  request.out = ChildStream::Collect;
  request.errToOut = true;
  request.inputs = run.inputs;
  request.statusFd = run.statusFd;
  // Nothing runs meanwhile: what the child writes is read once, after its end.
  request.collectInMemory = true;
  // This program only waits for the child: the two take turns on one processor.
  request.waitOnThisCpu = true;
  ChildProcess child;
  std::string error;
  const bool started = child.Start(request, error);
  // Our copy of a passphrase among the inputs is overwritten once it is in the pipe.
  for (auto& input : request.inputs) std::fill(input.second.begin(), input.second.end(), '@');
  if (!started) return result;
  result.started = true;
  child.Wait(0);
  result.exitStatus = child.Signalled() ? -1 : child.ExitCode();
  result.output = child.Output();
  result.status = child.Status();
  return result;
}

std::string GnupgBinDir() {
  gpgme_check_version(nullptr);
  const char* dir = gpgme_get_dirinfo("bindir");
  return dir ? dir : "/usr/bin";
}

}  // namespace zvl::gpg
