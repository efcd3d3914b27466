#include "QvsMusic.h"

#include <exception>
#include <mutex>
#include <sstream>
#include <utility>
#include <memory>
#include <system_error>

#include "ToolText.h"
#include "desktop/ProgramModules.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/StringUtils.h"
#include "platform/sound/SoundModule.h"
#include "platform/sound/SoundTagReader.h"
#include "slideshow/FMODEx.h"
#include "slideshow/FMODSound.h"
#include "slideshow/MusicProperties.h"

namespace ost::qvs {

namespace {

namespace fs = std::filesystem;

int Fail(const std::string& message) { return tools::FailLine("qvstool", message); }

int Usage() { return Fail("usage: qvstool music export LIST OUT | qvstool music import LIST PLAYLIST"); }

bool IsUrl(const std::string& name) { return name.find("://") != std::string::npos; }

// Names of package entries ("|...") and URLs are no files of the disk.
bool IsDiskName(const std::string& name) { return !IsUrl(name) && name.rfind('|', 0) != 0; }

// Why File cannot be read as a playlist (M3U or playlist file) at all; "" when it is a regular file.
std::string FileProblem(const std::string& file) {
  std::error_code error;
  const auto status = fs::status(file, error);
  if (!fs::exists(status)) return "no such file";
  if (!fs::is_regular_file(status)) return "not a regular file";
  return {};
}

// The sound system the document set registers, or the line to fail with.
Ref<ISoundSystem> StartedSoundSystem(std::string& problem) {
  const Ref<ISoundSystem> system = GetSoundSystemService();
  if (system->IsSilent() || !system->GetFMODSystem()) {
    const std::string why = SoundModuleProblem();
    problem = "the sound system could not start" + (why.empty() ? std::string() : ": " + why);
    return nullptr;
  }
  return system;
}

// The items of Source that open as sound, each with the absolute name of its file (a relative name
// taken from Folder); the others (URLs among them: the sound system plays files only) named on
// standard error as entries of the file List and left out.
std::unique_ptr<TMusicPlayList> ReadableItems(const TMusicPlayList& source, const fs::path& folder,
                                              const std::string& list, const Ref<ISoundSystem>& system) {
  auto readable = std::make_unique<TMusicPlayList>();
  for (int i = 0; i < source.Count(); ++i) {
    std::unique_ptr<TMusicPlayListItem> item = source.Item(i)->Clone();
    std::string problem = "a URL, and only files are played";
    if (!IsUrl(item->FileName)) {
      item->FileName = (folder / item->FileName).lexically_normal().generic_string();
      problem = SoundProblem(system, item->FileName);
    }
    if (!problem.empty()) {
      tools::FailLine("qvstool", list + ": " + item->FileName + ": " + problem + ", left out");
      continue;
    }
    readable->Add(std::move(item));
  }
  return readable;
}

// The entries of the M3U file List, or the playlist file's items, with absolute names; nullptr with
// the line to fail with when the file cannot be read.
std::unique_ptr<TMusicPlayList> ReadPlaylist(const std::string& list, std::string& problem) {
  problem = FileProblem(list);
  if (!problem.empty()) {
    problem = list + ": " + problem;
    return nullptr;
  }
  auto items = std::make_unique<TMusicPlayList>();
  if (IsM3UName(list)) {
    if (!items->LoadFromM3U(list)) problem = list + ": cannot be read as an M3U playlist";
  } else {
    try {
      TZirpFileWinTypes file(list, zmRead);
      if (file.GetFormatType() != kMusicPlayListFormatType)
        problem = list + ": not a playlist file (format type " + std::to_string(file.GetFormatType()) + ")";
      else if (file.GetFormatVersion() > kMusicPlayListFormatVersion)
        problem = list + ": playlist version " + std::to_string(file.GetFormatVersion()) + " is newer than this program reads";
      else if (!items->LoadFromZirpStream(file))
        problem = list + ": damaged playlist file";
    } catch (const std::exception& e) {
      problem = list + ": not a playlist file: " + e.what();
    }
  }
  if (!problem.empty()) return nullptr;
  return items;
}

// The list's music with each file as the list finds it (beside the list, or absolute); a file it
// does not find is taken from the list's folder.
std::unique_ptr<TMusicPlayList> ResolvedMusic(TSlideShow& show, const fs::path& listFolder) {
  std::unique_ptr<TMusicPlayList> music = show.MusicProperties()->PlayList()->Clone();
  for (int i = 0; i < music->Count(); ++i) {
    TMusicPlayListItem* item = music->Item(i);
    if (!IsDiskName(item->FileName)) continue;
    std::string found;
    if (show.FindFile(item->FileName, found) && !found.empty())
      item->FileName = fs::absolute(found).lexically_normal().generic_string();
    else
      item->FileName = (listFolder / item->FileName).lexically_normal().generic_string();
  }
  return music;
}

int Export(const std::string& listName, const std::string& out,
           const std::function<TOwned<TSlideShow>(const std::string&, std::string&)>& load) {
  std::string problem;
  TOwned<TSlideShow> show = load(listName, problem);
  if (!show) return Fail(problem);
  std::error_code error;
  if (fs::is_directory(out, error)) return Fail(out + ": is a folder");
  if (fs::equivalent(listName, out, error)) return Fail(out + ": it is the list itself");
  std::unique_ptr<TMusicPlayList> music = ResolvedMusic(*show, fs::absolute(listName).parent_path());
  if (IsM3UName(out))
    return music->SaveToM3U(out) ? 0 : Fail(tools::WithReason(out + ": cannot be written", music->SaveError));
  // A playlist file keeps its files beside it by relative names, as a list does.
  for (int i = 0; i < music->Count(); ++i)
    if (IsDiskName(music->Item(i)->FileName)) music->Item(i)->FileName = StoredName(music->Item(i)->FileName, out);
  return music->SaveToFile(out) ? 0 : Fail(tools::WithReason(out + ": cannot be written", music->SaveError));
}

int Import(const std::string& listName, const std::string& playlist,
           const std::function<TOwned<TSlideShow>(const std::string&, std::string&)>& load) {
  std::string problem;
  TOwned<TSlideShow> show = load(listName, problem);
  if (!show) return Fail(problem);
  const Ref<ISoundSystem> system = StartedSoundSystem(problem);
  if (!system) return Fail(problem);
  std::unique_ptr<TMusicPlayList> items = ReadPlaylist(playlist, problem);
  if (!items) return Fail(problem);
  std::unique_ptr<TMusicPlayList> readable =
      ReadableItems(*items, fs::absolute(playlist).parent_path(), playlist, system);
  TMusicPlayList* music = show->MusicProperties()->PlayList();
  for (int i = 0; i < readable->Count(); ++i) {
    std::unique_ptr<TMusicPlayListItem> item = readable->Item(i)->Clone();
    if (IsDiskName(item->FileName)) item->FileName = StoredName(item->FileName, listName);
    music->Add(std::move(item));
  }
  std::string error;
  if (!show->SaveToFile(listName, error)) return Fail(listName + ": cannot be written: " + error);
  return 0;
}

}  // namespace

std::string StoredName(const fs::path& file, const fs::path& out) {
  const fs::path absolute = fs::absolute(file).lexically_normal();
  const fs::path relative = absolute.lexically_relative(fs::absolute(out).lexically_normal().parent_path());
  if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  return absolute.generic_string();
}

std::string SoundProblem(const Ref<ISoundSystem>& system, const std::string& file) {
  if (const std::string problem = FileProblem(file); !problem.empty()) return problem;
  TOwned<TFMODSound> sound = MakeOwned<TFMODSound>();
  if (!sound->Open(system, file, true, true, true, false)) return "no sound file this program can read";
  return {};
}

bool IsM3UName(const std::string& name) {
  const std::string extension = UpperCase(fs::path(name).extension().string());
  return extension == ".M3U" || extension == ".M3U8";
}

std::string ExpandMusic(const std::vector<std::string>& music, const Ref<ISoundSystem>& system,
                        std::vector<std::string>& files) {
  for (const std::string& file : music) {
    if (!IsM3UName(file)) {
      files.push_back(file);
      continue;
    }
    std::string problem;
    std::unique_ptr<TMusicPlayList> items = ReadPlaylist(file, problem);
    if (!items) return problem;
    std::unique_ptr<TMusicPlayList> readable = ReadableItems(*items, fs::absolute(file).parent_path(), file, system);
    for (int i = 0; i < readable->Count(); ++i) files.push_back(readable->Item(i)->FileName);
  }
  return {};
}

int MusicVerb(const std::vector<std::string>& args,
              const std::function<TOwned<TSlideShow>(const std::string&, std::string&)>& load) {
  if (args.size() != 3) return Usage();
  // The document set: the sound system that checks imported files, and the list's readers.
  const TProgramModulesScope modules(TProgramModules::Documents);
  if (args[0] == "export") return Export(args[1], args[2], load);
  if (args[0] == "import") return Import(args[1], args[2], load);
  return Usage();
}

int SoundVerb(const std::vector<std::string>& files) {
  // The sound system the document set registers: the one sound objects open their files with.
  const TProgramModulesScope modules(TProgramModules::Documents);
  const Ref<ISoundSystem> system = GetSoundSystemService();
  if (system->IsSilent() || !system->GetFMODSystem()) {
    const std::string problem = SoundModuleProblem();
    return Fail("the sound system could not start" + (problem.empty() ? std::string() : ": " + problem));
  }
  // What the tag reader's bounds cut from a file's tags (the sound log says it), said on stderr
  // after the file's line.
  auto cuts = std::make_shared<std::pair<std::mutex, std::vector<std::string>>>();
  SetSoundLogSink([cuts](std::string_view line) {
    if (line.find(kSoundTagCutMark) == std::string_view::npos) return;
    std::lock_guard lock(cuts->first);
    cuts->second.emplace_back(line);
  });
  struct TSinkReset {
    ~TSinkReset() { SetSoundLogSink(nullptr); }
  } sinkReset;
  for (const std::string& file : files) {
    TOwned<TFMODSound> sound = MakeOwned<TFMODSound>();
    const bool opened = sound->Open(system, file, true, true, true, false);
    if (!opened) {
      std::error_code error;
      if (!std::filesystem::exists(file, error)) return Fail(file + ": no such file");
      if (!std::filesystem::is_regular_file(file, error)) return Fail(file + ": not a regular file");
      return Fail(file + ": no sound file this program can read");
    }
    TSoundBackendSound* handle = sound->GetSoundHandle();
    std::int32_t channels = 0, rate = 0, count = 0;
    SoundGetFormat(handle, &channels, &rate);
    SoundGetNumTags(handle, &count);
    std::ostringstream line;
    line << file << " length " << sound->GetLength() << " channels " << channels << " rate " << rate << " tags "
         << count;
    for (std::int32_t i = 0; i < count; ++i) {
      TSoundBackendTag tag;
      if (SoundGetTag(handle, i, &tag) != kSoundOk) continue;
      line << (i == 0 ? " " : " | ") << tag.Kind << ":" << tag.Name << "=" << tag.Value;
    }
    tools::PrintLine(line.str());
    std::vector<std::string> cut;
    {
      std::lock_guard lock(cuts->first);
      cut.swap(cuts->second);
    }
    for (const std::string& what : cut) tools::FailLine("qvstool", file + ": " + what);
  }
  return 0;
}


}  // namespace ost::qvs
