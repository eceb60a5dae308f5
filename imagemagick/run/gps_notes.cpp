#include "gps_notes.h"

#include <fstream>
#include <string>

#include "copy_facts.h"
#include "os.h"

void NoteGpsCopies(const std::vector<std::filesystem::path>& copies) {
  // Headers are read only when someone will hear of them.
  if (copies.empty() || !adapter_os::NotesFileGiven()) return;
  std::size_t count = 0;
  for (const std::filesystem::path& copy : copies) {
    std::ifstream in(copy, std::ios::binary);
    if (in && CarriesGpsPosition(in)) ++count;
  }
  if (count > 0) adapter_os::AppendToNotesFile("gps-copies " + std::to_string(count) + "\n");
}
