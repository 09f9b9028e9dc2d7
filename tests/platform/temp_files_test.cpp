// A program without the terminal (the list tool): an end signal removes the files being
// written and then ends the program as the signal would have; a signal its parent had it
// ignore, and one that a handler of its own takes, keep their way.
#include "platform/temp_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/test_support.h"

namespace {

using testing_support::FileExists;
using testing_support::TempDir;
using testing_support::WriteFile;

enum class Before { kDefault, kIgnored, kHandled };

void CountSignal(int) {}

// In a child: the signal's action as the case has it, the files registered, the handlers
// installed, the signal raised. Returns the child's wait status.
int RaiseInChild(int sig, Before before, const std::string& temp, const std::string& remove) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (before == Before::kIgnored) ::signal(sig, SIG_IGN);
    if (before == Before::kHandled) ::signal(sig, CountSignal);
    platform::SetRemovePath(remove);
    if (!platform::AddTemporaryFile(temp)) ::_exit(3);
    platform::RemoveTemporaryFilesOnSignal();
    ::raise(sig);
    ::_exit(0);  // the signal did not end the program
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(TemporaryFilesOnSignal, RemovedOnAnEndSignalAndTheProgramEndsByIt) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
    TempDir dir;
    WriteFile(dir.File(".OUT.tmp"), "half");
    WriteFile(dir.File("first-start"), "half");
    const int status =
        RaiseInChild(sig, Before::kDefault, dir.File(".OUT.tmp"), dir.File("first-start"));
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(FileExists(dir.File(".OUT.tmp"))) << sig;
    EXPECT_FALSE(FileExists(dir.File("first-start"))) << sig;
  }
}

TEST(TemporaryFilesOnSignal, AnIgnoredOrHandledSignalKeepsItsWay) {
  for (Before before : {Before::kIgnored, Before::kHandled}) {
    TempDir dir;
    WriteFile(dir.File(".OUT.tmp"), "half");
    const int status = RaiseInChild(SIGTERM, before, dir.File(".OUT.tmp"), "");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(FileExists(dir.File(".OUT.tmp")));  // nothing ended, nothing removed
  }
}

TEST(TemporaryFilesOnSignal, AFileDroppedOnceInPlaceStays) {
  TempDir dir;
  WriteFile(dir.File("done"), "whole");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!platform::AddTemporaryFile(dir.File("done"))) ::_exit(3);
    platform::DropTemporaryFile(dir.File("done"));
    platform::RemoveTemporaryFilesOnSignal();
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(FileExists(dir.File("done")));
}

}  // namespace
