// What one ImageMagick run over a batch of copies says: the sources its
// messages find fault with, and the names its records and outputs can be
// told apart by.
#pragma once

#include <string>
#include <vector>

#include "copy_arguments.h"

// A name ImageMagick writes to as it stands ("%d" would be filled in), and a
// source name that cannot pass for a record of another.
bool IsPlainOutputName(const std::string& name);
bool HoldsNoRecordMarks(const std::string& source);

// Which sources ImageMagick's messages find fault with, by the name it
// quotes (`NAME'); `unattributed` when a fault names none of them.
std::vector<bool> FaultsNamed(const std::string& errors, const std::vector<CopyRecipe>& recipes,
                              bool& unattributed);
