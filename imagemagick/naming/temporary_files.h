// The hidden files a copy is written under before it is renamed into place:
// ".pixshrink-partial-PID-WORKER-N.jpg", named after the run that owns them,
// so that a name costs no search and a run that was killed can be told from
// one that is still going.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

inline constexpr char kPartialPrefix[] = ".pixshrink-partial-";

// One worker's names: unique per run (the process id) and worker, numbered on.
struct TemporaryNames {
  unsigned long process = 0;
  unsigned worker = 0;
  unsigned long next = 0;
};

TemporaryNames NamesForWorker(unsigned worker);

// The name for `count` under `names`, with `extension` (".jpg").
std::string PartialFileName(const TemporaryNames& names, unsigned long count,
                            const std::string& extension);

// The process that made a partial file of that name; nothing for other names.
std::optional<unsigned long> PartialFileOwner(const std::string& file_name);

// Creates a new, empty temporary file in `folder`; empty (and `error` says
// why) when the folder takes no new file.
std::filesystem::path NewTemporaryFile(TemporaryNames& names, const std::filesystem::path& folder,
                                       const std::string& extension, std::string& error);

// Whether `file` holds only what the adapter writes under a partial file's
// name: nothing yet, a JPEG with the copies' mark (".jpg"), or one of its
// own texts, a batch's record or ImageMagick's list of limits (".txt").
bool HoldsPartialContent(const std::filesystem::path& file);

// Removes the partial files in `folder` that a run which has ended made (it
// was killed, or its console closed): named so, by a process that is no
// adapter running now, and holding what a partial file holds. Those of runs
// still going, and every other file of such a name, are left alone.
void RemoveLeftovers(const std::filesystem::path& folder);
