// How a folder's files are cut into the shares that one ImageMagick
// process each makes copies of.
#pragma once

#include <cstddef>

// How many files the next share takes, when `taken` of a folder's `total`
// files have gone to shares already and `workers` take shares in turn;
// 0 when none are left.
std::size_t ShareSize(std::size_t taken, std::size_t total, std::size_t workers);
