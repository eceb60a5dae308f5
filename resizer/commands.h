// The command lines that batch mode hands to the command interpreter.
// Plain concatenation of fixed texts and values; nothing here runs anything.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "run_options.h"

// A path as one quoted word: "text", with any quote in it doubled so the
// interpreter gives the name back byte for byte.
std::string QuotedWord(const std::string& text);

// Where the resized copy of a file item goes: the item cut at the last "." of
// its own name (not one that starts the name), then "_", the size and ".jpg".
std::string OutputPath(const std::string& item, const std::string& output_size);

// ImageMagick takes a name that starts with "-" for an option, one that starts
// with "@" for a list of names and "png:x" for a format prefix. Such a relative
// name gets "./" in front, which makes it a plain path; others stay as they are.
std::string PlainImageMagickPath(const std::string& item);

// Where the copy of a file item goes, as its command names it.
std::string CopyPathAsCommandWrites(const std::string& item, const std::string& output_size);

// A path as this run compares it with the others: made absolute from
// `directory` when relative, "\\" as "/", "." and ".." steps resolved, and
// case-folded (copy names of one run never differ by case alone).
std::string PathKey(const std::string& path, const std::string& directory);

// `wanted` (a copy's path), or when its key is in `taken` (a dropped item's,
// or an earlier copy's) or `held` says a file there keeps it, the first free
// "NAME (2).jpg"...; its key is then added to `taken`. "" when no name is
// free (see ClaimName).
std::string ClaimOutputPath(const std::string& wanted, const std::string& directory,
                            std::set<std::string>& taken,
                            const std::function<bool(const std::string&)>& held = nullptr);

// What the options add after the box, the same in both commands:
// " -define jpeg:extent=BYTES" for a size limit, then " -strip" for copies
// without metadata; "" without options.
std::string CopyOptionWords(const CopyOptions& options);

// convert.exe "ITEM" -filter catrom -resize BOX "OUTPUT"
std::string FileCommand(const std::string& install_dir, const std::string& item,
                        const std::string& output_size, const std::string& bounding_box);

// The same, with the copy going to `output_path` (CopyPathAsCommandWrites's
// name, or a distinct one when that is taken), and CopyOptionWords after the box.
std::string FileCommandWithCopyPath(const std::string& install_dir, const std::string& item,
                                    const std::string& output_path, const std::string& bounding_box,
                                    const std::string& option_words = "");

// mkdir FOLDER, run inside the dropped folder.
std::string SubfolderCommand(const std::string& output_folder);

// mogrify over every file of the dropped folder, into FOLDER, with
// CopyOptionWords after the box.
std::string FolderCommand(const std::string& install_dir, const std::string& bounding_box,
                          const std::string& output_folder, const std::string& option_words = "");
