/*
 * Polls a running process every 50 ms and drains its error pipe between waits, so the pipe never
 * fills while it runs.
 */
#include "windows_run_watch.h"

#include <chrono>

namespace adapter_os {

namespace {

// Moves what the pipe holds into `errors` without waiting for more.
void TakeWaiting(HANDLE pipe, std::string& errors) {
  char buffer[4096];
  DWORD available = 0;
  // PeekNamedPipe reports the bytes waiting, so ReadFile never blocks; a broken pipe ends the
  // loop.
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD n = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) || n == 0) return;
    // Beyond 64 KiB the bytes are still read but dropped, so the child never stalls on a full
    // pipe.
    if (errors.size() < 64 * 1024) errors.append(buffer, n);
  }
}

}  // namespace

void CollectErrors(HANDLE process, HANDLE pipe, const TimeLimit& limit, ToolRun& run) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point since = Clock::now();
  std::size_t seen = 0;
  while (WaitForSingleObject(process, 50) == WAIT_TIMEOUT) {
    TakeWaiting(pipe, run.errors);
    if (limit.seconds <= 0) continue;
    // Any change in the progress counter restarts the clock, so a long run that keeps advancing is
    // not cut off.
    if (limit.progress != nullptr && limit.progress->load() != seen) {
      seen = limit.progress->load();
      since = Clock::now();
    }
    if (Clock::now() - since > std::chrono::seconds(limit.seconds)) {
      run.timed_out = true;
      TerminateProcess(process, 1);
      // Waits up to two seconds for the termination, and the drain after the loop then takes what
      // is left.
      WaitForSingleObject(process, 2000);
      break;
    }
  }
  TakeWaiting(pipe, run.errors);
}

}  // namespace adapter_os
