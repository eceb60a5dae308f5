/*
 * Folds UTF-8 text into a key for comparing names without regard to case. CaseFolded decodes each
 * well-formed sequence by hand and passes the code point to AppendFolded. AppendFolded checks the
 * multi-letter expansions first, then the runs of capitals, and otherwise writes the point back
 * unchanged as UTF-8. Bytes that do not decode are copied one at a time, so names that are not
 * UTF-8 still compare byte for byte. AsciiLowercase uses neither table.
 */
#include "case_folding.h"

#include <cstdint>

#include "utf8.h"

namespace {

// A run of capitals [first, last] whose small letters lie `offset` away;
// with `every_other`, only every second code point from `first` is a capital
// (the pairs of Latin Extended-A, Greek archaic letters, Cyrillic additions).
struct FoldRange {
  char32_t first;
  char32_t last;
  std::int32_t offset;
  bool every_other;
};

// AppendFolded scans these runs in order and takes the first that holds the code point. With
// `every_other`, an even distance from `first` is a capital: 0x0102 becomes 0x0103, while 0x0103
// is left as it is. Offsets may be negative, as in 0x212A, which folds to 'k'.
constexpr FoldRange kRanges[] = {
    {0x0041, 0x005A, 32, false},  {0x00B5, 0x00B5, 0x03BC - 0x00B5, false},
    {0x00C0, 0x00D6, 32, false},  {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012E, 1, true},    {0x0132, 0x0136, 1, true},
    {0x0139, 0x0147, 1, true},    {0x014A, 0x0176, 1, true},
    {0x0178, 0x0178, 0x00FF - 0x0178, false},
    {0x0179, 0x017D, 1, true},    {0x017F, 0x017F, 's' - 0x017F, false},
    {0x0386, 0x0386, 38, false},  {0x0388, 0x038A, 37, false},
    {0x038C, 0x038C, 64, false},  {0x038E, 0x038F, 63, false},
    {0x0391, 0x03A1, 32, false},  {0x03A3, 0x03AB, 32, false},
    {0x03C2, 0x03C2, 1, false},   {0x03D0, 0x03D0, 0x03B2 - 0x03D0, false},
    {0x03D1, 0x03D1, 0x03B8 - 0x03D1, false}, {0x03D5, 0x03D5, 0x03C6 - 0x03D5, false},
    {0x03D6, 0x03D6, 0x03C0 - 0x03D6, false}, {0x03D8, 0x03EE, 1, true},
    {0x03F0, 0x03F0, 0x03BA - 0x03F0, false}, {0x03F1, 0x03F1, 0x03C1 - 0x03F1, false},
    {0x03F4, 0x03F4, 0x03B8 - 0x03F4, false}, {0x03F5, 0x03F5, 0x03B5 - 0x03F5, false},
    {0x03F7, 0x03F7, 1, false},   {0x03F9, 0x03F9, 0x03F2 - 0x03F9, false},
    {0x03FA, 0x03FA, 1, false},   {0x03FD, 0x03FF, 0x037B - 0x03FD, false},
    {0x0400, 0x040F, 80, false},  {0x0410, 0x042F, 32, false},
    {0x0460, 0x0480, 1, true},    {0x048A, 0x04BE, 1, true},
    {0x04C0, 0x04C0, 15, false},  {0x04C1, 0x04CD, 1, true},
    {0x04D0, 0x052E, 1, true},    {0x0531, 0x0556, 48, false},
    {0x1E00, 0x1E94, 1, true},    {0x1E9B, 0x1E9B, 0x1E61 - 0x1E9B, false},
    {0x1EA0, 0x1EFE, 1, true},    {0x2126, 0x2126, 0x03C9 - 0x2126, false},
    {0x212A, 0x212A, 'k' - 0x212A, false}, {0x212B, 0x212B, 0x00E5 - 0x212B, false},
    {0xFF21, 0xFF3A, 32, false},
};

// Letters whose folding is more than one letter.
struct FoldExpansion {
  char32_t capital;
  const char* folded;  // UTF-8
};

// Checked before kRanges, so an entry here decides the folding even if a run also covered that
// code point.
constexpr FoldExpansion kExpansions[] = {
    {0x00DF, "ss"},                // ß
    {0x1E9E, "ss"},                // ẞ
    {0x0130, "i\xCC\x87"},         // İ: i and a combining dot above
    {0x0149, "\xCA\xBCn"},         // ŉ
    {0x0390, "\xCE\xB9\xCC\x88\xCC\x81"},  // ΐ
    {0x03B0, "\xCF\x85\xCC\x88\xCC\x81"},  // ΰ
    {0x0587, "\xD5\xA5\xD6\x82"},  // և
};

void AppendFolded(char32_t c, std::string& out) {
  for (const FoldExpansion& expansion : kExpansions) {
    if (expansion.capital == c) {
      out += expansion.folded;
      return;
    }
  }
  for (const FoldRange& range : kRanges) {
    if (c < range.first || c > range.last) continue;
    // An odd distance inside an every_other run is already a small letter. Stopping the scan there
    // sends it to the unchanged copy below.
    if (range.every_other && (c - range.first) % 2 != 0) break;
    // The sum is taken in a signed type because an offset can be negative. For example, 0x212A
    // plus ('k' - 0x212A) gives 'k'.
    AppendUtf8(static_cast<char32_t>(static_cast<std::int32_t>(c) + range.offset), out);
    return;
  }
  AppendUtf8(c, out);
}

}  // namespace

std::string CaseFolded(const std::string& utf8) {
  std::string folded;
  // Only a first guess at the size, since folding can lengthen text: İ takes two bytes and its
  // folding takes three.
  folded.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // Lead bytes 0x80 to 0xC1 get length 0: continuation bytes, plus C0 and C1, which could only
    // start an overlong form.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF8 ? 4
                               : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    bool valid = length != 0 && i + length <= utf8.size();
    // Masks off the length marker bits of the lead byte. For "Ä" (C3 84), the lead gives 0x03,
    // then (0x03 << 6) | 0x04 = 0xC4, which the 0xC0 to 0xD6 run folds to 0xE4.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Only the lead byte is copied, and decoding resumes at the next byte. A cut-off sequence
      // therefore never swallows the ASCII that follows it.
      folded += utf8[i++];  // not UTF-8: compared as it is
      continue;
    }
    AppendFolded(c, folded);
    i += length;
  }
  return folded;
}

// Works on its own copy of the text. Bytes of 0x80 and above never fall in 'A' to 'Z', whether
// char is signed or not.
std::string AsciiLowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}
