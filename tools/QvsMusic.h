// The sound verbs of qvstool and the background music of picture lists as it takes it in and gives it
// out: "sound", which reads sound files as the sound system does; the files of
// "create --music" (a sound file, or an M3U playlist whose entries it brings in), and the verb
// "music" that exports a list's music as an M3U file or as a playlist file of this program and
// imports either into a list.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "slideshow/SlideShow.h"
#include "slideshow/SoundSystem.h"

namespace ost::qvs {

// The name a file is stored under in a list (or playlist file) written to Out: relative to Out's
// folder when inside it (or below), else absolute.
std::string StoredName(const std::filesystem::path& file, const std::filesystem::path& out);

// Why File cannot be opened as sound; "" when it can.
std::string SoundProblem(const Ref<ISoundSystem>& system, const std::string& file);

// Whether Name is an M3U playlist by its extension (".m3u", ".m3u8", any case).
bool IsM3UName(const std::string& name);

// The sound files of create's --music arguments, in order: a sound file stands for itself, an M3U
// playlist for its entries (relative names from the playlist's folder). An entry that cannot be
// opened as sound (a URL among them) is named on standard error ("qvstool: LIST: ENTRY: REASON, left
// out") and left out. Answers "" or, when an M3U file cannot be read, the line to fail with.
std::string ExpandMusic(const std::vector<std::string>& music, const Ref<ISoundSystem>& system,
                        std::vector<std::string>& files);

// "qvstool music export LIST OUT" and "qvstool music import LIST PLAYLIST" (Args without "music").
// Load reads a list, answering nullptr with the line to fail with. Exit status as the tool's.
int MusicVerb(const std::vector<std::string>& args,
              const std::function<TOwned<TSlideShow>(const std::string&, std::string&)>& load);

// "qvstool sound FILE...": one line per sound file on standard output, its length, format and tags as
// the sound system reads them; what the tag reader's bounds cut is said on standard error after the
// file's line. Exit status as the tool's.
int SoundVerb(const std::vector<std::string>& files);

}  // namespace ost::qvs
