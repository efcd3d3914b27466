// Media types by file extension (picture, sound, video) and the open-dialog filters of the three kinds.
//
// Pictures are the formats of the picture-format list except the video formats registered there;
// sounds are the formats of the sound library (SSoundFilter...) and the sound types of the desktop's
// shared MIME database; videos are the formats of GetVideoFileFilter, which adds the MIME database's
// video types to a fixed table. Extensions are compared upper-cased and without their dot.
//
//   GetMediaTypeOfFile("urlaub/foto.JPG") == kMediaTypePicture
//   InitMediaTypesModule();   // at start-up: the media filter is built when the start-up queue runs
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ost {

inline constexpr int kMediaTypePicture = 0;
inline constexpr int kMediaTypeSound = 1;
inline constexpr int kMediaTypeVideo = 2;
inline constexpr int kMediaTypeUnknown = 4;

inline constexpr const char* SAllPictures = "Alle Bilder";
inline constexpr const char* SAllFiles = "Alle Dateien";
inline constexpr const char* SAllVideos = "Alle Videos";
inline constexpr const char* SAllSoundsAndMusic = "Alle Sounds und Musik";

// The sound library's formats, in two groups: sampled sound and tracker music. MIDI files are not
// among them: no decoder of the sound backend reads them, so no filter offers them.
inline constexpr const char* SSoundFilterSampled =
    "WAV-Dateien (*.wav)|*.wav|OGG Vorbis-Dateien (*.ogg)|*.ogg|MP3-Dateien (*.mp3)|*.mp3|"
    "MP2-Dateien (*.mp2)|*.mp2|AIFF-Dateien (*.aiff)|*.aiff|Advanced Streaming Format (*.asf)|*.asf|"
    "Windows Media Audio (*.wma)|*.wma|Windows Media Audio (*.wmv)|*.wmv";
inline constexpr const char* SSoundFilterTracker =
    "XM/FastTracker-Musik (*.xm)|*.xm|IT/Impulse Tracker-Musik (*.it)|*.it|MOD-Musik (*.mod)|*.mod|"
    "S3M/Scream Tracker-Musik (*.s3m)|*.s3m";

// The extension of FileName (after the last "." of its last part; "/", "\" and the package separator
// "|" end a part), without the dot and upper-cased, classed by GetMediaTypeOfExtension.
int GetMediaTypeOfFile(std::string_view fileName);
// kMediaTypePicture when Ext is a picture extension, else kMediaTypeSound when the sound filter lists
// it (so "WMV" is a sound), else kMediaTypeVideo when the video filter lists it, else
// kMediaTypeUnknown. Ext is without its dot; case does not matter.
int GetMediaTypeOfExtension(std::string_view ext);

// The picture formats' filter: one entry per description (formats of equal description merged into
// one entry listing their masks), sorted, without a closing "|". With IncludeAllPictures an entry
// "Alle Bilder|<every mask>" comes first, with IncludeAllFiles "Alle Dateien (*.*)|*.*" comes last.
std::string GetPictureFileFilter(bool includeAllPictures, bool includeAllFiles);
// A copy of the picture extensions: upper case, without the dot, sorted, unique, without "SCR" and the
// video formats. The list is built on first use and kept; Refresh builds it again first (after formats
// were registered or removed).
std::vector<std::string> GetPictureExtensions(bool refresh);

// The sound filter texts joined by "|".
std::string GetSoundFileFilter();
// "Video für Windows (*.avi)|*.AVI|Windows Media Video (*.wmv)|*.WMV|MPEG (*.mpg; *.mpeg)|*.MPG; *.MPEG",
// then one entry per video type of the MIME database (GetSystemMediaTypes) whose extension is not in
// the table, "DESCRIPTION (*.ext)|*.EXT".
std::string GetVideoFileFilter();

// A video or sound type the desktop's shared MIME database knows by a file extension.
struct TSystemMediaType {
  std::string Extension;    // with its dot, lower case as the database writes it: ".mp4"
  std::string Description;  // the type's German comment, else its comment, else "MP4-Format"
  int MediaType = kMediaTypeUnknown;  // kMediaTypeVideo or kMediaTypeSound
};
// The video/* and audio/* types of the MIME databases under DataFolders (each folder's
// "mime/globs2", the first folder that names an extension wins), by extension, each extension once.
// Only plain "*.ext" patterns count.
std::vector<TSystemMediaType> ReadSystemMediaTypes(const std::vector<std::string>& dataFolders);
// ReadSystemMediaTypes over the user's and the system's data folders (XDG), read once and kept.
const std::vector<TSystemMediaType>& GetSystemMediaTypes();

// The filter of every media file the dialogs offer: "Alle Bilder", "Alle Videos" and "Alle Sounds und
// Musik" entries, then every picture, video and sound entry (sorted, merged) and "Alle Dateien".
// Empty until BuildMediaFileFilter has run.
std::string GetMediaFileFilter();
// Builds the media filter from the formats registered now and keeps it.
void BuildMediaFileFilter();
// The module's start-up: queues BuildMediaFileFilter in the after-initialization queue, so the filter
// holds the picture formats that other modules register at start-up.
void InitMediaTypesModule();

}  // namespace ost
