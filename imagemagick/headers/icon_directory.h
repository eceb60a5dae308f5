// An icon file's directory (ICO, CUR): 16 bytes per picture, in the order
// that ImageMagick numbers them. A picture may be a whole PNG, whose own
// header holds its size: the directory's bytes say at most 256.
#pragma once

#include <istream>
#include <vector>

struct IconPicture {
  long width = 0;
  long height = 0;
  long depth = 0;  // bits per pixel, as the directory says
};

// The pictures of the icon file `in` (read from its start); empty when its
// directory is cut short or holds none.
std::vector<IconPicture> ReadIconDirectory(std::istream& in);

// The index of the picture that a copy is made of: the largest, the deepest
// colours on a tie, the first of equals; -1 when there is none.
int LargestIconPicture(const std::vector<IconPicture>& pictures);
