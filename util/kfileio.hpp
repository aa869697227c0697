// Paths, files and directories.
#pragma once

#include "short_string.hpp"

namespace kfileio {

// The part of Str after its last "/" or "\"; all of Str when it holds neither.
ShortString JustFile(const ShortString& Str);
// The part of Str after its last "." (which may lie in a directory part),
// without the dot; empty when Str holds no ".".
ShortString JustFileExt(const ShortString& Str);
// True when Str names something that exists (links followed) and is not a
// directory. Nothing is opened.
bool FileExist(const ShortString& Str);

}  // namespace kfileio
