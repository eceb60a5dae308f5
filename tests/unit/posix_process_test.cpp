#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "posix_process.h"

namespace {

using posix_process::StartProgram;
using posix_process::WaitForExit;

int StatusOf(const std::vector<std::string>& words) {
  std::string why;
  const pid_t child = StartProgram(words[0], words, {}, why);
  EXPECT_GT(child, 0) << why;
  return child > 0 ? WaitForExit(child) : -1;
}

TEST(StartProgram, StatusIsTheCodeOr128PlusTheSignal) {
  EXPECT_EQ(StatusOf({"/bin/sh", "-c", "exit 0"}), 0);
  EXPECT_EQ(StatusOf({"/bin/sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(StatusOf({"/bin/sh", "-c", "kill -TERM $$"}), 128 + SIGTERM);
  EXPECT_EQ(StatusOf({"/bin/sh", "-c", "kill -KILL $$"}), 128 + SIGKILL);
}

TEST(StartProgram, SaysWhyExecFailed) {
  char folder[] = "/tmp/pixshrink-start-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string script = std::string(folder) + "/not-executable";
  FILE* file = std::fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("#!/bin/sh\nexit 0\n", file);
  std::fclose(file);
  struct Case {
    std::string program;
    int error;
  };
  const Case cases[] = {{script, EACCES}, {std::string(folder) + "/nothing", ENOENT}};
  for (const Case& c : cases) {
    std::string why;
    int error = 0;
    EXPECT_EQ(StartProgram(c.program, {c.program}, {}, why, &error), -1);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(why, std::strerror(c.error));
  }
  unlink(script.c_str());
  rmdir(folder);
}

// A copy's descriptor reaches the child that writes it under its own
// number; every other descriptor of the adapter stays closed on exec.
TEST(StartProgram, KeepsOpenOnlyTheDescriptorsListed) {
  int listed[2];
  int other[2];
  ASSERT_EQ(pipe2(listed, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(other, O_CLOEXEC), 0);
  const std::string script = "echo kept >&" + std::to_string(listed[1]) + " && echo leaked >&" +
                             std::to_string(other[1]);
  posix_process::StartOptions options;
  options.kept_open = &listed[1];
  options.kept_open_count = 1;
  std::string why;
  const pid_t child = StartProgram("/bin/sh", {"/bin/sh", "-c", script}, options, why);
  ASSERT_GT(child, 0) << why;
  EXPECT_NE(WaitForExit(child), 0);  // the second descriptor is closed
  close(listed[1]);
  close(other[1]);
  char text[16] = {};
  EXPECT_EQ(read(listed[0], text, sizeof text - 1), 5);
  EXPECT_STREQ(text, "kept\n");
  EXPECT_EQ(read(other[0], text, sizeof text), 0);
  close(listed[0]);
  close(other[0]);
}

volatile sig_atomic_t caught = 0;
void Catch(int) { caught = 1; }

// This process catches SIGTERM; its child must not: a stop sent the moment
// the start returns ends the child.
TEST(StartProgram, AStopRightAfterTheStartEndsTheChildWhereItsStarterCatchesIt) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = Catch;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &action, &before), 0);
  for (int round = 0; round < 20; ++round) {
    std::string why;
    const pid_t child = StartProgram("/bin/sleep", {"/bin/sleep", "30"}, {}, why);
    ASSERT_GT(child, 0) << why;
    kill(child, SIGTERM);
    EXPECT_EQ(WaitForExit(child), 128 + SIGTERM) << "round " << round;
  }
  sigaction(SIGTERM, &before, nullptr);
  EXPECT_EQ(caught, 0);
}

// The child's streams go where they are asked to, also when one is asked
// onto its own number, which a dup2 onto itself would leave close-on-exec.
TEST(StartProgram, StreamsLandWhereAsked) {
  char name[] = "/tmp/pixshrink-output-XXXXXX";
  const int output = mkostemp(name, O_CLOEXEC);
  ASSERT_GE(output, 0);
  posix_process::StartOptions options;
  options.output = output;
  options.error = output;
  std::string why;
  const pid_t child =
      StartProgram("/bin/sh", {"/bin/sh", "-c", "echo out; echo err >&2"}, options, why);
  ASSERT_GT(child, 0) << why;
  EXPECT_EQ(WaitForExit(child), 0);
  char text[64] = {};
  EXPECT_EQ(pread(output, text, sizeof text - 1, 0), 8);
  EXPECT_STREQ(text, "out\nerr\n");
  close(output);
  unlink(name);
}

}  // namespace
