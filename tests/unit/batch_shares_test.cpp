/*
 * Checks ShareSize, which says how many files the next worker takes when a folder is split among
 * workers. Shares collects the shares until none are left. The cases fix their shape: even shares
 * while a folder is small, then large equal shares followed by small ones, so the workers end
 * close together.
 */
#include "batch_shares.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The shares in the order the workers take them.
std::vector<std::size_t> Shares(std::size_t total, std::size_t workers) {
  std::vector<std::size_t> shares;
  for (std::size_t taken = 0; taken < total;) {
    const std::size_t share = ShareSize(taken, total, workers);
    // A share of 0 ends the loop, so a wrong ShareSize cannot make the test loop forever.
    if (share == 0) break;
    shares.push_back(share);
    taken += share;
  }
  return shares;
}

TEST(ShareSize, FoldersAreCutIntoFewSharesThatEndEvenly) {
  struct Case {
    std::size_t total;
    std::size_t workers;
    std::vector<std::size_t> shares;
  };
  const Case cases[] = {
      {1, 1, {1}},
      {2, 2, {2}},  // a process of its own costs about what a file does
      {3, 2, {2, 1}},
      {5, 2, {3, 2}},
      {10, 2, {5, 5}},  // a day out: one process per core
      {16, 2, {8, 8}},
      {17, 2, {7, 7, 3}},
      {30, 2, {12, 12, 3, 3}},
      {50, 2, {19, 19, 3, 3, 3, 3}},
      {10, 4, {3, 3, 3, 1}},
      {7, 1, {7}},
      {40, 1, {40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shares(c.total, c.workers), c.shares) << c.total << " files, " << c.workers << " workers";
  }
}

TEST(ShareSize, LargeFoldersEndInSmallSharesWithNoSingleFileLeftForLast) {
  for (const std::size_t workers : {2, 3, 8}) {
    for (const std::size_t total : {33, 100, 401, 2000, 10000}) {
      const std::vector<std::size_t> shares = Shares(total, workers);
      std::size_t sum = 0;
      for (const std::size_t share : shares) sum += share;
      EXPECT_EQ(sum, total) << total << " files, " << workers << " workers";
      EXPECT_GE(shares.back(), 2U) << total << " files, " << workers << " workers";
      // The last share is at least 2 and at most a quarter of the first plus 2. For 50 files and 2
      // workers the first is 19 and the last 3, within 19 / 4 + 2 = 6.
      EXPECT_LE(shares.back(), shares.front() / 4 + 2) << total << " files, " << workers << " workers";
    }
  }
}

TEST(ShareSize, NothingLeftIsNoShare) {
  EXPECT_EQ(ShareSize(5, 5, 2), 0U);
  EXPECT_EQ(ShareSize(0, 0, 0), 0U);
  EXPECT_EQ(ShareSize(0, 3, 0), 3U);  // no worker count known: one takes all
}

}  // namespace
