// Windows side of the adapter: watching a running ImageMagick, its
// standard error collected and its time kept.
#pragma once

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>

#include "os.h"

namespace adapter_os {

// Collects the standard error of `process` from `pipe` (kept to 64 KiB)
// while it runs, and ends it (for good, as Windows has no asking) when its
// time is up: `limit.seconds` since it began or since its progress last
// grew; `run.timed_out` then says so. Returns once it has ended, without
// waiting for a helper program that it left holding the pipe.
void CollectErrors(HANDLE process, HANDLE pipe, const TimeLimit& limit, ToolRun& run);

}  // namespace adapter_os
