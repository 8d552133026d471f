#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace zvl {
namespace {

ProcessRequest Shell(const std::string& script) {
  ProcessRequest r;
  r.argv = {"sh", "-c", script};
  return r;
}

TEST(ChildProcess, DescriptorsArriveAtTheNumbersAskedFor) {
  // The inputs' own pipe ends and the status pipe may sit at the very numbers handed out;
  // each must still reach the child where it was asked for. The collected streams read the
  // same through pipes and through memory files.
  for (bool inMemory : {false, true}) {
    ProcessRequest r = Shell("cat <&3; cat <&4 >&5; echo err >&2; printf out");
    r.inputs = {{3, "three\n"}, {4, "four\n"}};
    r.statusFd = 5;
    r.out = r.err = ChildStream::Collect;
    r.collectInMemory = inMemory;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(r, error)) << error;
    ASSERT_TRUE(child.Wait(0));
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(child.Output(), "three\nout") << inMemory;
    EXPECT_EQ(child.Status(), "four\n") << inMemory;
    EXPECT_EQ(child.Errors(), "err\n") << inMemory;
  }
}

TEST(ChildProcess, InMemoryTheWaitEndsWithTheChildNotWithWhatItLeftRunning) {
  // A child that leaves a helper running with its streams (as a daemon started on the way
  // may): the wait ends with the child, and everything the child wrote is there, in order.
  ProcessRequest r = Shell("echo first; echo err >&2; (sleep 30; echo late) & echo last");
  r.out = ChildStream::Collect;
  r.errToOut = true;
  r.collectInMemory = true;
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(r, error)) << error;
  ASSERT_TRUE(child.Wait(10000)) << "the wait outlived the child";
  EXPECT_EQ(child.ExitCode(), 0);
  EXPECT_EQ(child.Output(), "first\nerr\nlast\n");
}

TEST(ChildProcess, EnvironmentIsSetAndUnsetByName) {
  ::setenv("ZVL_PROCESS_KEEP", "kept", 1);
  ::setenv("ZVL_PROCESS_DROP", "dropped", 1);
  ::setenv("ZVL_PROCESS_SET", "old", 1);
  ProcessRequest r = Shell("echo \"$ZVL_PROCESS_KEEP/${ZVL_PROCESS_DROP-none}/$ZVL_PROCESS_SET\"");
  r.setEnv = {"ZVL_PROCESS_SET=new"};
  r.unsetEnv = {"ZVL_PROCESS_DROP"};
  r.out = ChildStream::Collect;
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(r, error)) << error;
  ASSERT_TRUE(child.Wait(0));
  EXPECT_EQ(child.Output(), "kept/none/new\n");
}

TEST(ChildProcess, OnlyDescriptorsAskedForOrKeptAreOpen) {
  int open = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(open, 0);
  const std::string probe =
      "[ -e /proc/self/fd/" + std::to_string(open) + " ] && echo open || echo closed";
  for (bool keep : {false, true}) {
    ProcessRequest r = Shell(probe);
    r.keepOpenDescriptors = keep;
    r.out = ChildStream::Collect;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(r, error)) << error;
    ASSERT_TRUE(child.Wait(0));
    EXPECT_EQ(child.Output(), keep ? "open\n" : "closed\n") << "keep " << keep;
  }
  ::close(open);
}

TEST(ChildProcess, TimeOutPumpsEventsAndKillEndsTheChild) {
  // The child waits for its input to end, which it never does while we hold the pipe.
  int hold[2];
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  ProcessRequest r = Shell("cat");
  r.in = ChildStream::Descriptor;
  r.inFd = hold[0];
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(r, error)) << error;
  int pumped = 0;
  EXPECT_FALSE(child.Wait(30, [&pumped] { ++pumped; }));
  EXPECT_GT(pumped, 0);
  EXPECT_FALSE(child.Ended());
  child.Kill();
  EXPECT_TRUE(child.Ended());
  EXPECT_TRUE(child.Signalled());
  EXPECT_EQ(child.ExitCode(), 128 + 9);
  ::close(hold[0]);
  ::close(hold[1]);
}

// The calling thread's processors.
cpu_set_t Cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  return set;
}

TEST(ChildProcess, WaitingOnThisCpuHoldsTheWaiterThereUntilTheEndAndLetsTheChildGo) {
  const cpu_set_t before = Cpus();
  if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one processor: nothing to hold";
  std::string ours;
  ASSERT_TRUE(ReadFileBytes("/proc/thread-self/status", ours));
  ours = ours.substr(ours.find("Cpus_allowed_list:"));
  ours = ours.substr(0, ours.find('\n') + 1);
  // The child tells its processors once we let it go on, i.e. after the start has ended.
  int hold[2];
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  ProcessRequest r = Shell("read go; grep Cpus_allowed_list: /proc/self/status");
  r.in = ChildStream::Descriptor;
  r.inFd = hold[0];
  r.out = ChildStream::Collect;
  r.collectInMemory = true;
  r.waitOnThisCpu = true;
  {
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(r, error)) << error;
    cpu_set_t waiting = Cpus();
    EXPECT_EQ(CPU_COUNT(&waiting), 1);
    ASSERT_EQ(::write(hold[1], "go\n", 3), 3);
    ASSERT_TRUE(child.Wait(0));
    EXPECT_EQ(child.Output(), ours) << "the child is not free to move";
    cpu_set_t after = Cpus();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));
  }
  ::close(hold[1]);
  ::close(hold[0]);
  // A start that fails gives the processors back at once; so does a child killed.
  for (bool starts : {false, true}) {
    ProcessRequest q = Shell("sleep 30");
    if (!starts) q.argv = {"no-such-program-anywhere"};
    q.waitOnThisCpu = true;
    ChildProcess child;
    std::string error;
    EXPECT_EQ(child.Start(q, error), starts) << error;
    if (starts) child.Kill();
    cpu_set_t after = Cpus();
    EXPECT_TRUE(CPU_EQUAL(&after, &before)) << starts;
  }
}

TEST(ChildProcess, StartFailuresSayWhyAndLeaveNoChild) {
  struct Case {
    const char* name;
    ProcessRequest request;
  };
  ProcessRequest missing;
  missing.argv = {"no-such-program-anywhere"};
  ProcessRequest badFolder = Shell("true");
  badFolder.cwd = "/no/such/folder";
  ProcessRequest tooLong = Shell("true");
  tooLong.inputs = {{3, std::string(1 << 20, 'x')}};  // more than any pipe holds
  for (const Case& c : {Case{"missing program", missing}, Case{"bad folder", badFolder},
                        Case{"input too long", tooLong}, Case{"no program", ProcessRequest{}}}) {
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.Start(c.request, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_FALSE(child.Started()) << c.name;
  }
}

}  // namespace
}  // namespace zvl
