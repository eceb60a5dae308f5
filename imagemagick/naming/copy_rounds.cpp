#include "copy_rounds.h"

#include <algorithm>
#include <set>

#include "copy_names.h"

namespace {

// The search for a numbered name: the name found, or that the file waits
// (a name before it is promised in this round, whose copy may yet fail and
// leave it free), or why it gets no copy.
struct NumberedSearch {
  std::string name;
  std::string problem;  // "" with no name: the file waits
};

NumberedSearch FreeNumberedName(const std::string& wanted,
                                const std::map<std::string, std::string>& made,
                                const std::set<std::string>& promised,
                                const std::function<NameCheck(const std::string&)>& check) {
  for (int number = 2; number <= kLastCopyNumber; ++number) {
    const std::string name = NumberedName(wanted, number);
    const std::string key = NameKey(name);
    if (promised.count(key) != 0) return {};
    if (made.count(key) != 0) continue;
    const NameCheck found = check(name);
    if (found.use == NameUse::kFree) return {name, {}};
    if (found.use == NameUse::kUnusable) return {{}, found.problem};
  }
  return {{}, NoFreeNameProblem(wanted)};
}

}  // namespace

NamingRound NextNamingRound(const std::vector<std::string>& files,
                            const std::vector<std::string>& wanted,
                            const std::vector<std::size_t>& pending,
                            const std::map<std::string, std::string>& made,
                            const std::function<NameCheck(const std::string&)>& check) {
  NamingRound round;
  // Each wanted name's first file in this round; the others wait for it.
  std::set<std::string> seen;
  std::vector<std::size_t> first;
  for (const std::size_t i : pending) {
    (seen.insert(NameKey(wanted[i])).second ? first : round.later).push_back(i);
  }
  // Plain names first, so that a numbered name never takes one.
  std::set<std::string> promised;
  std::vector<std::size_t> numbered;
  std::map<std::size_t, std::string> refused;
  for (const std::size_t i : first) {
    const std::string key = NameKey(wanted[i]);
    const NameCheck found = made.count(key) == 0 ? check(wanted[i]) : NameCheck{NameUse::kKept, {}};
    if (found.use == NameUse::kFree) {
      promised.insert(key);
    } else if (found.use == NameUse::kUnusable) {
      refused[i] = found.problem;
    } else {
      numbered.push_back(i);
    }
  }
  std::map<std::size_t, std::string> given;
  for (const std::size_t i : first) {
    if (promised.count(NameKey(wanted[i])) != 0) given[i] = wanted[i];
  }
  for (const std::size_t i : numbered) {
    const NumberedSearch search = FreeNumberedName(wanted[i], made, promised, check);
    if (!search.problem.empty()) refused[i] = search.problem;
    if (search.name.empty()) continue;
    given[i] = search.name;
    promised.insert(NameKey(search.name));
  }
  for (const std::size_t i : first) {
    const auto problem = refused.find(i);
    if (problem != refused.end()) {
      round.refused.push_back(i);
      round.reasons.push_back(problem->second);
      continue;
    }
    const auto name = given.find(i);
    if (name == given.end()) {
      round.later.push_back(i);
      continue;
    }
    round.now.push_back(i);
    round.names.push_back(name->second);
    if (name->second == wanted[i]) {
      round.notes.emplace_back();
      continue;
    }
    const auto owner = made.find(NameKey(wanted[i]));
    round.notes.push_back(files[i] + ": copy named " + name->second + ", since " + wanted[i] +
                          (owner != made.end() ? " is the copy of " + owner->second
                                               : " is not a copy of Pixshrink's"));
  }
  // Waiting files keep their order among themselves.
  std::sort(round.later.begin(), round.later.end());
  return round;
}
