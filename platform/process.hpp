// The command line. Each argument is text of at most 255 bytes; argument 0
// is the absolute path of the running executable (links resolved), cut to
// 255, empty when the system does not report it.
#pragma once

#include "short_string.hpp"

namespace platform {

// main() hands over its arguments once, before anything reads them.
void SetArgs(int argc, char** argv);
// Number of arguments after argument 0.
int ParamCount();
// Argument i; the empty text outside 0..ParamCount().
ShortString ParamStr(int i);
// Whether argument i is longer than 255 bytes, so that ParamStr gives only
// its first part (which may spell another file's name).
bool ParamCut(int i);

}  // namespace platform
