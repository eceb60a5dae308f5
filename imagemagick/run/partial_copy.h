// A new partial copy under the next of a worker's temporary names, in the
// folder that its copy goes into.
#pragma once

#include <filesystem>
#include <string>

#include "os.h"
#include "temporary_files.h"

// Creates the partial copy of `source` in `folder` under the next free name
// of `names` (see temporary_files.h); "" when made, else why not: a name is
// taken only by a run that ended with this process id, so a few tries
// suffice, and any other error ends them at once.
std::string NewPartialCopy(TemporaryNames& names, const adapter_os::HeldFolder& folder,
                           const std::filesystem::path& source, adapter_os::PartialCopy& copy);
