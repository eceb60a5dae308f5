// Names for a folder's copies, given round by round, so that a name is
// promised only to a copy that is then made: a file whose copy would take a
// numbered name waits until the file that wants the plain name has had its
// turn, and takes that name when it got no copy. No copy takes the name of a
// file there that is not a copy (it lacks the copies' mark). A name that
// cannot be used there (too long, a folder that may not be written) costs
// its file the copy at once, with that reason; every search ends.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kept_file.h"

struct NamingRound {
  std::vector<std::size_t> now;     // positions whose copies are made in this round
  std::vector<std::string> names;   // their copy names
  std::vector<std::string> notes;   // why a name is not the one wanted; "" when it is
  std::vector<std::size_t> later;   // positions that wait for the next round
  std::vector<std::size_t> refused;  // positions that get no copy,
  std::vector<std::string> reasons;  // and why
};

// `files` and the copy names they want (FolderCopyName), in the order that
// names are handed out; `pending` the positions not yet tried, ascending;
// `made` the copies made so far (NameKey of the name -> its source);
// `check(name)` what is there under that name (see kept_file.h). The files
// of one round may be copied in any order, at once.
NamingRound NextNamingRound(const std::vector<std::string>& files,
                            const std::vector<std::string>& wanted,
                            const std::vector<std::size_t>& pending,
                            const std::map<std::string, std::string>& made,
                            const std::function<NameCheck(const std::string&)>& check);
