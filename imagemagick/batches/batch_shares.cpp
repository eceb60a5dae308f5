#include "batch_shares.h"

#include <algorithm>

// Files per ImageMagick process. Each process pays its start and its first
// touch of fresh memory, about what a 2 MP photo costs, so a folder starts
// few: up to eight files a worker, one share each; otherwise a first share of
// three quarters of a worker's even part, then half of what remains per
// worker, so that every worker has work until the last, and the last few
// evenly. At least two, and after the first shares never one left for
// last: shares of one file each would cost a folder of 30 photos a tenth of
// its CPU for no gain in time. A single worker takes the folder whole.
std::size_t ShareSize(std::size_t taken, std::size_t total, std::size_t workers) {
  if (taken >= total) return 0;
  const std::size_t remaining = total - taken;
  if (workers <= 1) return remaining;  // no other worker to even out with
  const std::size_t even = (total + workers - 1) / workers;
  const std::size_t first = even <= 8 ? even : (3 * even + 3) / 4;
  if (taken < first * workers) return std::min(remaining, std::max<std::size_t>(first, 2));
  const std::size_t parts = remaining <= 4 * workers ? workers : 2 * workers;
  const std::size_t share = std::max<std::size_t>((remaining + parts - 1) / parts, 2);
  return remaining <= share + 1 ? remaining : share;
}
