// A folder without images of its own whose folders hold them, as a camera
// card's DCIM keeps its photos in 100CANON and the like: the summary says
// where they are, since folders in a dropped folder are not entered.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct SubfolderImages {
  std::string name;
  std::size_t images = 0;
};

// The folders directly in `folder` that hold images (known by their content),
// in name order, with how many each holds. Hidden folders, links and the
// folder of copies `output` are passed over.
std::vector<SubfolderImages> SubfoldersWithImages(const std::filesystem::path& folder,
                                                  const std::filesystem::path& output);

// "DCIM holds no images; its folders 100CANON (245 images) and 101CANON (12)
// were not entered: drop them instead." Empty when `subfolders` is.
std::string SubfoldersNote(const std::string& folder_name,
                           const std::vector<SubfolderImages>& subfolders);
