#include <gtest/gtest.h>

#include <string>

#include "policy_rules.h"
#include "run_folder.h"

namespace {

TEST(PolicyAllowsReading, TheShippedPolicyOpensWhatPhotosNeedAndNothingElse) {
  const std::string policy = SecurityPolicy();
  for (const char* coder : {"JPEG", "PNG", "GIF", "WEBP", "TIFF", "BMP", "HEIC", "AVIF", "ICO",
                            "CUR", "PSD", "JXL", "DNG", "MNG", "JP2", "PNM", "PCX", "XPM",
                            // what attaching profiles and a batch's placeholder read
                            "ICC", "APP1", "NULL"}) {
    EXPECT_TRUE(PolicyAllowsReading(policy, coder)) << coder;
  }
  // Formats nobody listed are closed, whatever they do: read other files
  // (MPC, MIFF), draw or script (SVG, MVG, MSL), read documents through
  // helpers, fetch, or are simply not for photos (TGA).
  for (const char* coder : {"MPC", "MIFF", "CACHE", "SVG", "MSVG", "MVG", "MSL", "TEXT", "LABEL",
                            "EPHEMERAL", "INLINE", "URL", "HTTPS", "FILE", "FD", "PDF", "PS",
                            "EPS", "XPS", "TGA", "SGI", "X", "VID", "PWN", "INFO", "JPG"}) {
    EXPECT_FALSE(PolicyAllowsReading(policy, coder)) << coder;
  }
}

TEST(PolicyAllowsReading, AsImageMagickTheLastRuleThatMatchesDecides) {
  struct Case {
    std::string rules;
    const char* coder;
    bool allowed;
  };
  const std::string closed = R"(<policy domain="coder" rights="none" pattern="*" />)";
  const Case cases[] = {
      {"", "MPC", true},  // ImageMagick allows what no rule names
      {closed, "PNG", false},
      {closed + R"(<policy domain="coder" rights="read" pattern="PNG" />)", "PNG", true},
      {closed + R"(<policy domain="coder" rights="read" pattern="PNG" />)", "png", true},
      {closed + R"(<policy domain="coder" rights="read" pattern="PNG" />)", "PNG8", false},
      {closed + R"(<policy domain="coder" rights="read|write" pattern="PNG*" />)", "PNG8", true},
      {closed + R"(<policy domain="coder" rights="Read" pattern="P?M" />)", "PNM", true},
      // A later rule takes back what an earlier one gave.
      {R"(<policy domain="coder" rights="read" pattern="PNG" />)" + closed, "PNG", false},
      {closed + R"(<policy domain="coder" rights="write" pattern="JPEG" />)", "JPEG", false},
      // Other domains, and rules in comments, are no coder rules.
      {closed + R"(<policy domain="delegate" rights="read" pattern="*" />)", "PNG", false},
      {closed + R"(<!-- <policy domain="coder" rights="read" pattern="*" /> -->)", "PNG", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PolicyAllowsReading("<policymap>" + c.rules + "</policymap>", c.coder), c.allowed)
        << c.rules << " " << c.coder;
  }
}

}  // namespace
