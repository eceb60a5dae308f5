#include "copy_rounds.h"

#include <algorithm>
#include <optional>
#include <set>

#include "copy_names.h"

namespace {

// The first numbered name of `wanted` that is free; nothing when a name
// before it is promised in this round, whose copy may yet fail and leave
// it free.
std::optional<std::string> FreeNumberedName(const std::string& wanted,
                                            const std::map<std::string, std::string>& made,
                                            const std::set<std::string>& promised,
                                            const std::function<bool(const std::string&)>& kept) {
  for (int number = 2;; ++number) {
    const std::string name = NumberedName(wanted, number);
    const std::string key = NameKey(name);
    if (promised.count(key) != 0) return std::nullopt;
    if (made.count(key) == 0 && !kept(name)) return name;
  }
}

}  // namespace

NamingRound NextNamingRound(const std::vector<std::string>& files,
                            const std::vector<std::string>& wanted,
                            const std::vector<std::size_t>& pending,
                            const std::map<std::string, std::string>& made,
                            const std::function<bool(const std::string&)>& kept) {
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
  for (const std::size_t i : first) {
    const std::string key = NameKey(wanted[i]);
    if (made.count(key) == 0 && !kept(wanted[i])) {
      promised.insert(key);
    } else {
      numbered.push_back(i);
    }
  }
  std::map<std::size_t, std::string> given;
  for (const std::size_t i : first) {
    if (promised.count(NameKey(wanted[i])) != 0) given[i] = wanted[i];
  }
  for (const std::size_t i : numbered) {
    const std::optional<std::string> name = FreeNumberedName(wanted[i], made, promised, kept);
    if (!name) continue;
    given[i] = *name;
    promised.insert(NameKey(*name));
  }
  for (const std::size_t i : first) {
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
