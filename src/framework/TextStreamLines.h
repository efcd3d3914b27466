// The lines of a text held in a stream (a file inside a package, say), decoded as the simple
// translation files are (LoadTextFileLines, framework/SimpleTranslation.h): a UTF-8, UTF-16 LE or
// UTF-16 BE byte-order mark decides the encoding, else the bytes are in the ANSI code page.
//
// Threads: any thread, for a stream it holds alone.
#pragma once

#include <cstdint>

#include "platform/StringList.h"

namespace ost {

class TStream;

// The whole of Stream as UTF-8 lines. Raises when it cannot be read or is larger than MaxSize.
void LoadTextStreamLines(TStream& stream, TStringList& lines, std::int64_t maxSize);

}  // namespace ost
