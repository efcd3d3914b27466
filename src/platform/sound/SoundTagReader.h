// The tags of a sound file, read with TagLib: every tag block the file holds (ID3v1 and ID3v2 of MP3,
// Vorbis comments of Ogg, Opus and FLAC, APE, MP4 atoms, the RIFF INFO list and ID3v2 of WAV), each
// field as one tag of its block's kind, in the block's order. ID3v1 gives its fixed fields "Title",
// "Artist", "Album", "Year", "Comment", "Track" (when set) and "Genre" (the genre number); ID3v2
// its frame names ("TIT2"); the others TagLib's field names ("TITLE", "ARTIST"), every field the
// block holds. An ID3v2 tag at the file's start and an APE tag at its end are read within bounds
// (fields cut to 64 KiB, at most 65,536 fields and 4 MiB of a block; the cut is logged), so that
// reading costs time linear in the file's tag and bounded memory.
#pragma once

#include <vector>

#include "platform/sound/SoundBackend.h"

namespace ost {

// The sound log's line of a tag the bounds above cut begins with the block's kind ("id3v2", "ape")
// and this mark; what follows says what was cut, by the bound ("1 frames cut to their first 65536
// bytes, 3 frames beyond the first 65536 left out").
inline constexpr const char* kSoundTagCutMark = " tag cut: ";

// Reads the tags of the open file `fd` (a regular file; the reader closes it). A file that TagLib
// does not know or cannot parse has no tags.
std::vector<TSoundBackendTag> ReadSoundFileTags(int fd);

}  // namespace ost
