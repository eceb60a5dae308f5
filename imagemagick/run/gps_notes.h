// Pixshrink tells, once per run, how many copies show where they were
// taken; each adapter run hands it its count through the notes file.
#pragma once

#include <filesystem>
#include <vector>

// Appends "gps-copies N\n" to Pixshrink's notes file when N of `copies`
// (made by this run, in place) carry a GPS position; nothing when none
// does or there is no notes file.
void NoteGpsCopies(const std::vector<std::filesystem::path>& copies);
