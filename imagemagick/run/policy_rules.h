// The adapter's own reading of its security policy (policy.xml): which of
// ImageMagick's readers it allows. The adapter asks before it starts
// ImageMagick, so that a reader the policy closes is never handed a file,
// whichever ImageMagick runs and whatever other policies it loads.
#pragma once

#include <string>

// Whether `policy` (the text of a policy.xml) lets ImageMagick's coder
// `coder` ("PNG") read: as ImageMagick decides, by the last coder rule whose
// pattern matches (patterns of letters, digits, * and ?).
bool PolicyAllowsReading(const std::string& policy, const std::string& coder);
