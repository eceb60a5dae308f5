// Sizes of files as people read them: "812 bytes", "140 KB", "4.1 MB".
#pragma once

#include <cstdint>
#include <string>

// In decimal units (1 KB = 1000 bytes), as file managers show them: one
// decimal below 10, none from 10 on.
std::string HumanSize(std::uintmax_t bytes);
