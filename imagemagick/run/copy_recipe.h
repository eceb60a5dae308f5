// What the copies of one source are made of, read from its header.
#pragma once

#include <filesystem>
#include <string>

#include "copy_arguments.h"
#include "tool_arguments.h"

// What the copies of one source are made of; `source` is absolute.
CopyRecipe RecipeFor(const std::filesystem::path& source, const Box& box,
                     const std::string& filter, bool strip);
