// The ImageMagick arguments for one copy: its first frame, on white, resized,
// written as JPEG to standard output (the adapter puts it in place itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "source_steps.h"
#include "tool_arguments.h"

struct CopyRecipe {
  std::string source;               // an absolute path, or the name of its own that it is read by
  std::optional<Box> decode_size;   // a JPEG decoded smaller, see copy_geometry.h
  std::string filter;               // empty: ImageMagick's default
  Box size;
  bool exact_size = false;          // `size` is the copy's own size, not a box
  SourceSteps steps;                // what the source's header asks for beyond these
  std::string reader;               // ImageMagick's reader for it ("JPEG"); empty: its own pick
  std::shared_ptr<ScratchFiles> own_name;  // holds the link that `source` names, if any
  long box_reduction = 1;           // read whole, then reduced this many times, see copy_geometry.h
  std::uintmax_t fit_limit = 0;     // in a batch, a copy fitted under this limit is written too
};

// How ImageMagick reads exactly the file at `absolute_path`, one frame
// only, with `reader` when one is named ("JPEG:/p/a.jpg[0]"): "%" doubled,
// since a frame selection makes it fill in "%d". The reader also keeps a
// file named "a.jpg[0]" beside it from being read in its place.
std::string FirstFrameOf(const std::string& reader, const std::string& absolute_path,
                         int frame = 0);
std::string FirstFrameOf(const CopyRecipe& recipe);

// One copy, written to standard output.
std::vector<std::string> CopyArguments(const CopyRecipe& recipe);

// One copy of at most `limit` bytes, at the highest quality that fits
// (ImageMagick's own search), written to standard output. With
// `intermediate`, the copy's image goes there first at quality 100: copies
// with fewer pixels are then made from it, not from the source again.
std::vector<std::string> FittedCopyArguments(const CopyRecipe& recipe, std::uintmax_t limit,
                                             const std::string& intermediate);

// The copy's image at quality 100, written to standard output.
std::vector<std::string> IntermediateArguments(const CopyRecipe& recipe);

// A copy of `size` made from the intermediate JPEG at `intermediate`, at
// `quality`; with `limit` (not 0), at the highest quality up to that which fits.
std::vector<std::string> StepArguments(const std::string& intermediate, const std::string& filter,
                                       const Box& size, int quality, std::uintmax_t limit);

// Several copies by one ImageMagick process, which saves its start-up for
// each: copy K written to outputs[K] (names that ImageMagick writes as they
// stand), after BatchRecord(K) of the image actually in hand is written to
// records[K] (a file of its own, whole before the copy is begun).
// ImageMagick 6 keeps the steps of a source it could not read pending and
// applies them to the next image it reads, so a copy by itself proves
// nothing; the record of the image it was made of does. A source read as one
// frame is followed by a placeholder that takes the steps when the source
// fails, so that the next sources are not shifted. A recipe with a
// fit_limit has its copy also written to fitted[K] under that limit, as
// FittedCopyArguments makes it, from the same image.
std::vector<std::string> BatchArguments(const std::vector<CopyRecipe>& recipes,
                                        const std::vector<std::string>& outputs,
                                        const std::vector<std::string>& records,
                                        const std::vector<std::string>& fitted = {});

// What a batch writes into the record file of `recipes[index]` when its copy
// was made of its source: "\x1e" INDEX TAB SOURCE "\x1f".
std::string BatchRecord(std::size_t index, const std::string& source);
