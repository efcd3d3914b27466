// qvstool: makes and looks into slide-show documents.
//
//   qvstool create [--caption TEXT] [--music FILE]... [--watermark PIC] [--lookahead MS]
//                  [--worker-lookahead MS] [--current-only] OUT PICTURE...
//       Writes a picture list: one picture object ("Bild", a picture with its caption and sound
//       parts) per picture, in the given order, each with the default settings. Each --music FILE adds a sound file to the list's
//       background music, in the given order, with the default timing; it must open as sound and is
//       stored as a picture is (relative to OUT's folder when inside it). A FILE ending in ".m3u" or
//       ".m3u8" is an M3U playlist that adds its entries in their order (relative names taken from the
//       playlist's folder); an entry that cannot be opened as sound is named on standard error
//       ("qvstool: FILE: ENTRY: REASON, left out") and left out. The music follows the show:
//       it runs on the show's clock and pauses with it. With --caption every picture object's caption part
//       holds TEXT, at the bottom of the output (placement 2), so a page that shows the picture's
//       caption finds it. A picture inside OUT's folder (or below it) is stored
//       by its name relative to that folder, so the list and its pictures move together; any other
//       picture by its absolute name. Every picture must be a readable file whose content is a
//       picture format the program knows (the extension alone does not make a picture). The list
//       carries this program's version and names as its writer. A PICTURE that begins with "|" names an entry of the package the list will be
//       packed with ("|Strand.jpg"): it is stored as it stands, and only its picture format is checked,
//       since the package is made afterwards. OUT is written to a temporary file beside it and renamed
//       only when complete. With --watermark the list carries one watermark showing PIC (stored and
//       checked as a PICTURE) with the default settings (top right, the first ten seconds), and its
//       watermarks are switched on. --lookahead, --worker-lookahead and --current-only store the
//       show's own player settings with it (the others keep their defaults, 10000 ms, 30000 ms and
//       off): how far ahead of the show's time the player prepares pictures on its frame thread and
//       through pictures that prepare themselves (0 to 86400000 ms), and whether its start prepares
//       only what shows at once. `play` and `frames` play the list with them.
//
//   qvstool dump FILE
//       Prints the document's top-level chunks and its object tree in a stable text form:
//         format TYPE version VERSION chunks COUNT
//         chunk ID size SIZE [CLASS]          one line per top-level chunk (property sets name their class)
//         read FLAGS                          the reader's result flags
//         objects COUNT
//         CLASS GUID track T duration D file F   one line per object in pre-order, two blanks per level
//                                             (the parts of a picture object are on its line)
//       Picture objects add their placement: " fit M align A rect L T R B" (fit mode, alignment and the
//       relative rectangle of the start position); pictures with a pan-zoom path then add
//       " panzoom N" and each key as " T:X,Y,W,H,A" (time in ms, centre, size, angle). Text objects add " text \"TEXT\" placement P in
//       EFFECT out EFFECT", each effect as its class name and duration in ms ("CLASS/D") or "-". A picture file that is not found (names relative to
//       the list are looked for beside FILE) is followed by " (not found)"; package entries ("|...")
//       are not looked for, as the package the list travels in is not at hand.
//       Sound objects add " sound length L offset O fadetime G endmode E volume V fromsound 0|1
//       fademusic 0|1" (times in ms). Picture objects ("Bild") add " combined 0|1", their picture
//       part's placement, " caption" with their caption part as a text object's, and, when their sound
//       part has a file, " soundfile F" (marked as picture files are) with the sound object's fields.
//       Picture-text-sound composites add " caption \"TEXT\" placement P show 0|1" and, with a sound,
//       " soundfile F length L volume V fadetime G". When the background music holds files, the listing goes on with
//         music on 0|1 allowed 0|1 loop 0|1 volume V fadeout MS objectfade MS objectvolume V items N
//           item FILE volume V in MS out MS fadein MS fadeout MS gap MS delay MS length MS
//       one item line per file, each file marked as picture files are when it is not found. Then
//         watermarks COUNT on FLAG
//         watermark file F corner C start S duration D enabled E   one line per watermark
//       with the same marking of files that are not found. A list that stores its own player
//       settings ends with
//         player lookahead MS currentonly 0|1 workerlookahead MS
//       Stored names reach the listing with their control characters escaped ("\xNN").
//       A document whose header disagrees with the file (no chunks, another size), whose chunks or
//       object lists are cut short, or that holds bytes its chunks do not account for is damaged; so is
//       one with an object record that gives no object (a class this program does not know, a record
//       that cannot be read): the line names the object's place in reading order and why.
//
//   qvstool edit [--grid CELLS] FILE [INDEX]
//       Opens the layout designer of the object at INDEX (its place in the dump's object listing,
//       counting from 0; the first object without INDEX) in a window: drag its points and
//       rectangles (with --grid they snap to a square grid of about CELLS cells, 1 to 1000, along the
//       longer side of the view, laid out from its middle, its edges and centre lines among the
//       grid's lines; Ctrl held while dragging does not snap), the right button opens the designer's menu (its paths copied and pasted through
//       the desktop's clipboard), Tab switches a picture between its movement and its pan-zoom path,
//       Ctrl+Z undoes the last change (each drag, command, typed value or page edit is one), Ctrl+S
//       saves FILE (written to a temporary file beside it and renamed when complete), Ctrl+Shift+S
//       saves under another name, Escape or closing the window asks before dropping changes. A FILE
//       that is read-only by its permission bits is not replaced: the window says so and offers to
//       save elsewhere, and standard error gets "qvstool: FILE: cannot be saved: REASON" (any save
//       that fails likewise). Pictures are decoded off the window's thread; one that cannot be shown
//       is named in the view and once on standard error ("qvstool: FILE: PICTURE: cannot be shown:
//       REASON"). A command that fails is a message naming it; the window stays with the document. A
//       picture object opens the designer of its picture part. An object without a layout designer is
//       an error. The window speaks the language chosen for the program (its stored choice; German
//       when there is none).
//
//   qvstool sound FILE...
//       Prints one line per sound file, as the sound system opens it:
//         FILE length MS channels N rate HZ tags COUNT [KIND:NAME=VALUE]...
//       MS is the length in milliseconds (-1 when the file does not tell), tags are the file's tags in
//       its order, each with its kind (ID3v1, ID3v2, Vorbis, APE, MP4, RIFF), separated by " | ".
//       A file that cannot be opened as sound ends the run with its message. Tags are read within
//       bounds (a field's first 65,536 bytes, the first 65,536 fields): a file whose tags they cut gets
//       a line on stderr after its own, "qvstool: FILE: KIND tag cut: WHAT" (what was cut, by the
//       bound), and the run goes on with status 0.
//
//   qvstool music export LIST.qvs OUT
//       Writes the list's background music to OUT (a temporary file beside it, renamed when
//       complete): an M3U playlist when OUT ends in ".m3u" or ".m3u8" ("#EXTM3U", then one line per
//       file by its name relative to OUT's folder, URLs as they stand; lines end in CR LF; ".m3u8" in
//       UTF-8, ".m3u" in the Windows code page), else a playlist file of this program (format type
//       1285) holding every file with its timing, stored by its name relative to OUT's folder when
//       inside it, else by its absolute name.
//   qvstool music import LIST.qvs PLAYLIST
//       Adds the files of PLAYLIST (an M3U playlist by its extension, else a playlist file, whose
//       timing comes along) to the end of the list's background music and writes LIST again (a
//       temporary file beside it, renamed when complete). Relative names are taken from PLAYLIST's
//       folder and stored as create stores them; entries that cannot be opened as sound are named
//       and left out as with create.
//
//   qvstool frames [--texts] LIST.qvs WxH T1,T2,... OUTPREFIX
//       Plays the list without a screen at W x H pixels and writes the frame at each time Tn (ms of
//       show time) as the PNG file OUTPREFIX + Tn + ".png" ("out-" and 1500 give "out-1500.png"). The
//       show runs as a screen shows it, one frame every 40 ms from the start up to each time asked
//       for; the times may come in any order. Sounds are not played. Each file is written to a
//       temporary file beside it and renamed when complete. With --texts every text the frame shows
//       is printed as laid out, its variables expanded, one line each: "Tn TEXT" (control
//       characters escaped as in dump); captions that a picture draws into its own picture (a
//       picture-text-sound composite, a picture object marked combined) are listed too. A picture that cannot be drawn shows its placeholder and is
//       named once on standard error ("qvstool: LIST: FILE: cannot be drawn, its placeholder is
//       shown"); the run goes on. A list with a played object of no duration or less is refused, the
//       object named. So is an output of more than 134217728 pixels (16384 x 8192), whose frames
//       would take more memory than the largest page of pwttool render, some 3 GB.
//
//   qvstool play [--size WxH | --fullscreen] [--fps] LIST.qvs
//       Shows the list in a window with its sound: Space pauses and resumes, the right and left arrows
//       jump to the next and the previous picture, F11 switches between window and full screen,
//       Escape ends (so does closing the window). The output has W x H pixels (960 x 540 unless
//       --size says otherwise), scaled to the window with its aspect kept; --fullscreen opens on the
//       whole screen. At its end the show starts again, ends (the window closes) or waits on its last
//       frame for a key (Space or an arrow plays it again, Escape ends), as its end action says.
//       --fps draws the frame rate at the output's top left and, when the window closes, prints
//         frames presented N shown M dropped D
//       (frames the player finished, frames the window painted, frames a newer one replaced first).
//       Pictures that cannot be drawn are named as with frames, and so is each music file that is
//       not found ("qvstool: LIST: music FILE: no such file, ..."); the show plays on without them.
//       When the player fails (setting the show up, a frame, a jump) the window closes and the tool
//       ends with status 1 and one line "qvstool: LIST: the show stopped: REASON".
//
// Exit status 0 on success, 1 with a one-line message on standard error, "qvstool: FILE: what is
// wrong", when FILE cannot be read as a slide-show document, or when create is given a PICTURE it
// cannot take or cannot write OUT. The messages (the texts of the layers below in them too) come in
// the language chosen for the desktop program. --help prints the verbs on stdout.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QvsMusic.h"
#include "ToolText.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/ProgramModules.h"
#include "framework/FileReferencesInt.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/ReadAheadFileStream.h"
#include "platform/Streams.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "platform/codecs/PictureFormats.h"
#include "platform/sound/SoundModule.h"
#include "platform/sound/SoundTagReader.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/BaseSimpleTextSlideShowObject.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/FMODEx.h"
#include "slideshow/FMODSound.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowFile.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TimeList.h"
#include "slideshow/VisibleSlideShowObject.h"
#if defined(OST_WINDOW_VERBS)
#include "editing/DesignViewGrid.h"
#include "slideshow/ui/PreviewEditorWindow.h"
#include "slideshow/ui/QtSlideShowPlayer.h"
#else
#include "WindowVerbs.h"
#endif

namespace {

using namespace ost;

int Fail(const std::string& message) { return tools::FailLine("qvstool", message); }

int Usage() {
  return Fail(
      "usage: qvstool dump FILE | qvstool edit [--grid CELLS] FILE [INDEX] | qvstool create [--caption TEXT] [--music FILE]... [--watermark PIC] "
      "[--lookahead MS] [--worker-lookahead MS] [--current-only] OUT PICTURE... | qvstool sound "
      "FILE... | qvstool music export LIST OUT | qvstool music import LIST PLAYLIST | qvstool frames [--texts] LIST WxH T1,T2,... OUTPREFIX | qvstool play [--size WxH | --fullscreen] [--fps] LIST");
}

constexpr const char* kHelp =
    "usage: qvstool VERB ARGUMENTS...\n"
    "Makes, lists, plays and edits slide-show documents and picture lists (.qvs).\n"
    "\n"
    "  create [--caption TEXT] [--music FILE]... [--watermark PIC] [--lookahead MS] [--worker-lookahead MS]\n"
    "         [--current-only] OUT PICTURE...\n"
    "                     writes a picture list of the pictures, in order; a --music FILE ending in\n"
    "                     .m3u or .m3u8 adds the playlist's entries\n"
    "  dump FILE          the document's chunks and object tree, one line each (stored names with\n"
    "                     their control characters as \\xNN)\n"
    "  edit [--grid CELLS] FILE [INDEX]\n"
    "                     the layout designer of the object INDEX (the dump's count from 0) in a window;\n"
    "                     drags snap to a grid of about CELLS cells along the view's longer side\n"
    "  sound FILE...      each sound file as the sound system opens it: length, channels, rate, tags\n"
    "  music export LIST OUT\n"
    "                     the list's music as an M3U playlist (OUT ending in .m3u or .m3u8) or a\n"
    "                     playlist file\n"
    "  music import LIST PLAYLIST\n"
    "                     adds the files of an M3U playlist or a playlist file to the list's music\n"
    "  frames [--texts] LIST WxH T1,T2,... OUTPREFIX\n"
    "                     the frames at the times Tn (ms) as PNG files OUTPREFIX + Tn + \".png\"\n"
    "  play [--size WxH | --fullscreen] [--fps] LIST\n"
    "                     shows the list in a window with its sound\n"
    "  --help             this text\n"
    "\n"
    "Exit status 0 on success, 1 with one line on standard error naming the file and what is wrong.\n"
    "Windows and the reasons the program gives (why a file cannot be read) come in the language\n"
    "chosen for the desktop program.\n";

// The top-level chunk lines; Problem tells why the file is no readable document.
std::vector<std::string> ChunkLines(const std::string& fileName, std::string& head, std::string& problem) {
  std::vector<std::string> lines;
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);
  if (!std::filesystem::exists(status)) {
    problem = "no such file";
    return lines;
  }
  if (!std::filesystem::is_regular_file(status)) {
    problem = "not a regular file";
    return lines;
  }
  // A file shorter than its header records was cut short: that is said whatever the listing meets
  // where its bytes end.
  bool cutShort = false;
  try {
    TReadAheadFileStream file(fileName);
    TZirpStreamWinTypes z(&file, zmRead);
    cutShort = z.CutShort();
    if (z.GetFormatType() != kSlideShowFormat) {
      problem = "not a slide-show document (format type " + std::to_string(z.GetFormatType()) + ")";
      return lines;
    }
    if (z.GetFormatVersion() < kOldestShowVersion) {
      problem = "document version " + std::to_string(z.GetFormatVersion()) + " is too old";
      return lines;
    }
    head = "format " + std::to_string(z.GetFormatType()) + " version " + std::to_string(z.GetFormatVersion()) +
           " chunks " + std::to_string(z.ChunkCount());
    for (std::int32_t i = 0; i < z.ChunkCount(); ++i) {
      const std::int64_t pos = z.GetPosition();
      const TZirpChunkHeader header = z.ReadChunkHeader();
      std::string line = "chunk " + std::to_string(header.ID) + " size " + std::to_string(header.Size);
      // A property set names its class first; a name that does not fit its chunk is not shown.
      if (header.ID == kShowPropertySetChunkID && header.Size >= kChunkHeaderSize + 4) {
        const std::int32_t length = z.ReadInteger();
        if (length >= 0 && length <= header.Size - kChunkHeaderSize - 4) {
          z.Seek(pos + kChunkHeaderSize);
          line += " " + z.ReadString();
        }
      }
      lines.push_back(line);
      z.Seek(pos + header.Size);
    }
  } catch (const std::exception& e) {
    problem = std::string("damaged: ") + (cutShort ? SZirpCutShort : e.what());
  }
  return lines;
}

// " fit M align A rect L T R B" for picture objects, "" for others.
std::string PlacementText(TSlideShowObject* obj) {
  auto* picture = dynamic_cast<TBaseBitmapSlideShowObject*>(obj);
  if (!picture) return {};
  const TDoubleRect r = picture->GetStartRect();
  std::ostringstream text;
  text << " fit " << int(picture->GetFitMode()) << " align " << int(picture->GetAlignment()) << " rect " << r.Left
       << " " << r.Top << " " << r.Right << " " << r.Bottom;
  if (auto* ext = dynamic_cast<TBaseExtBitmapSlideShowObject*>(obj)) {
    const TPanZoomPath& path = ext->GetPanZoomPath();
    text << " panzoom " << path.GetKeyCount();
    for (int i = 0; i < path.GetKeyCount(); ++i) {
      const TTimeRect& k = *path.GetKey(i);
      text << " " << k.GetTime() << ":" << k.GetX() << "," << k.GetY() << "," << k.GetWidth() << "," << k.GetHeight()
           << "," << k.GetAngle();
    }
  }
  return text.str();
}

std::string EffectText(TVectorTextEffect* effect) {
  return effect ? effect->ClassName() + "/" + std::to_string(effect->GetDuration()) : std::string("-");
}

// " text "T" placement P in E out E" for text objects, "" for others.
std::string TextObjectText(TSlideShowObject* obj) {
  auto* text = dynamic_cast<TTextSlideShowObject*>(obj);
  if (!text) return {};
  TComplexVectorTextEffect* pair = text->GetTextEffect();
  return " text \"" + text->GetWideText() + "\" placement " + std::to_string(text->GetPlacement()) + " in " +
         EffectText(pair ? pair->GetInEffect() : nullptr) + " out " + EffectText(pair ? pair->GetOutEffect() : nullptr);
}

// " sound length L ..." for sound objects, "" for others.
std::string SoundObjectText(TSlideShowObject* obj) {
  auto* sound = dynamic_cast<TSoundSlideShowObject*>(obj);
  if (!sound) return {};
  return " sound length " + std::to_string(sound->GetSoundLength()) + " offset " +
         std::to_string(sound->GetStartOffset()) + " fadetime " + std::to_string(sound->GetFadeTime()) + " endmode " +
         std::to_string(sound->GetEndMode()) + " volume " + std::to_string(sound->GetVolume()) + " fromsound " +
         (sound->GetDurationFromSound() ? "1" : "0") + " fademusic " + (sound->GetFadeBackgroundMusic() ? "1" : "0");
}

// The music lines of the listing; none while the music holds no file.
std::vector<std::string> MusicLines(TSlideShow& show) {
  std::vector<std::string> lines;
  TMusicProperties* music = show.MusicProperties();
  TMusicPlayList* list = music->PlayList();
  if (list->Count() == 0) return lines;
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  lines.push_back("music on " + flag(music->MusicOn) + " allowed " + flag(music->MusicAllowed) + " loop " +
                  flag(music->Loop) + " volume " + std::to_string(music->MusicVolume) + " fadeout " +
                  std::to_string(music->EndFadeOut) + " objectfade " + std::to_string(music->ObjectSoundFade) +
                  " objectvolume " + std::to_string(music->ObjectSoundMusicVolume) + " items " +
                  std::to_string(list->Count()));
  for (int i = 0; i < list->Count(); ++i) {
    const TMusicPlayListItem* item = list->Item(i);
    std::string file = item->FileName;
    std::string found;
    if (file.find('|') == std::string::npos && file.find("://") == std::string::npos && !show.FindFile(file, found))
      file += " (not found)";
    lines.push_back("  item " + file + " volume " + std::to_string(item->Volume) + " in " +
                    std::to_string(item->InPoint) + " out " + std::to_string(item->OutPoint) + " fadein " +
                    std::to_string(item->FadeIn) + " fadeout " + std::to_string(item->FadeOut) + " gap " +
                    std::to_string(item->GapAfter) + " delay " + std::to_string(item->DelayBefore) + " length " +
                    std::to_string(item->Length));
  }
  return lines;
}

// A stored file name for the listing: "-" for none, marked when it is not found.
std::string FileText(const std::string& stored, const std::string& located) {
  if (stored.empty()) return "-";
  if (stored.find('|') == std::string::npos && located.empty()) return stored + " (not found)";
  return stored;
}

// The parts of a picture object, "" for other objects.
std::string PictureObjectText(TSlideShowObject* obj) {
  auto* picture = dynamic_cast<TPictureSlideShowObject*>(obj);
  if (!picture) return {};
  std::string text = std::string(" combined ") + (picture->GetCombined() ? "1" : "0") +
                     PlacementText(picture->PicturePart()) + " caption" + TextObjectText(picture->TextPart());
  TSoundSlideShowObjectComponent* sound = picture->SoundPart();
  if (sound->HasSoundFile()) {
    std::string located;
    if (TSlideShowBase* show = picture->GetSlideShow()) show->FindFile(sound->GetStoredFileName(), located);
    text += " soundfile " + FileText(sound->GetStoredFileName(), located) + SoundObjectText(sound);
  }
  return text;
}

// The caption and sound of the older picture-text-sound composite, "" for other objects.
std::string CompositeText(TSlideShowObject* obj) {
  auto* composite = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(obj);
  if (!composite) return {};
  std::string text = " caption \"" + composite->GetCaptionText() + "\" placement " +
                     std::to_string(composite->GetCaptionPlacement()) + " show " +
                     (composite->GetShowCaption() ? "1" : "0");
  if (composite->HasSoundFile()) {
    std::string located;
    composite->FindFile(composite->GetStoredSoundFileName(), located);
    text += " soundfile " + FileText(composite->GetStoredSoundFileName(), located) + " length " +
            std::to_string(composite->GetSoundLength()) + " volume " + std::to_string(composite->GetVolume()) +
            " fadetime " + std::to_string(composite->GetFadeTime());
  }
  return text;
}

std::string ObjectLine(TSlideShowObject* obj) {
  std::string file = "-";
  if (Ref<IFileReferences> refs = QueryAs<IFileReferences>(obj)) file = FileText(refs->GetStoredFileName(), refs->GetFileName());
  return std::string(static_cast<std::size_t>(obj->GetLevel()) * 2, ' ') + obj->ClassName() + " " +
         obj->GetItemGUID().ToString() + " track " + std::to_string(obj->GetTrack()) + " duration " +
         std::to_string(obj->GetDuration()) + " file " + file + PlacementText(obj) + TextObjectText(obj) +
         SoundObjectText(obj) + PictureObjectText(obj) + CompositeText(obj);
}

// The windowed verbs: built into the window program only (WindowVerbs.h).
#if defined(OST_WINDOW_VERBS)
int Edit(const std::string& fileName, const std::string& indexText, int grid) {
  std::size_t index = 0;
  if (indexText.empty() || indexText.size() > 9 || indexText.find_first_not_of("0123456789") != std::string::npos)
    return Fail(fileName + ": no object index: " + indexText);
  index = std::stoul(indexText);
  // Pictures are opened through the file access and drawn as bitmaps: the page set holds them, and
  // the document set under it the designer's images and the dialogs' temporary clipboard.
  const TProgramModulesScope modules(TProgramModules::Pages);
  // The window speaks the language the user chose for the program (main applied it).
  std::string head, problem;
  ChunkLines(fileName, head, problem);
  if (!problem.empty()) return Fail(fileName + ": " + problem);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(std::filesystem::absolute(fileName).lexically_normal().generic_string());
  const std::uint32_t flags = show->LoadFromFile(fileName);
  if (const std::string damage = show->WholeDocumentProblem(flags); !damage.empty())
    return Fail(fileName + ": damaged: " + damage);
  std::vector<TSlideShowObject*> all;
  show->CollectObjects(all);
  // Counted as the dump lists them: the parts of a picture object stand on its line.
  std::erase_if(all, [](TSlideShowObject* obj) { return QueryAs<IObjectComponent>(obj) != nullptr; });
  if (index >= all.size())
    return Fail(fileName + ": no object " + indexText + " (" + std::to_string(all.size()) + " objects)");
  std::string error;
  // What fails in the window (a save, a picture that cannot be shown) is named on standard error too.
  const auto complain = [](const std::string& line) { tools::FailLine("qvstool", line); };
  const int status = RunPreviewEditorWindow(*show, all, index, fileName, 960, 540, error, complain, grid);
  // Nothing the user asked to save was saved: its reason is on standard error already.
  if (status == 2) return 1;
  // The reason names the object itself where it is the object's (one without a designer); a window
  // that cannot show (no display) is the list's line, as the other verbs say it.
  if (status != 0) return Fail(fileName + ": " + (error.empty() ? "the window failed" : error));
  return 0;
}
#endif

int Dump(const std::string& fileName) {
  std::string head, problem;
  const std::vector<std::string> chunks = ChunkLines(fileName, head, problem);
  if (!problem.empty()) return Fail(fileName + ": " + problem);
  const TProgramModulesScope modules(TProgramModules::Documents);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  // Pictures stored relative to the list are found beside it.
  show->SetFileName(std::filesystem::absolute(fileName).lexically_normal().generic_string());
  const std::uint32_t flags = show->LoadFromFile(fileName);
  if (const std::string damage = show->WholeDocumentProblem(flags); !damage.empty())
    return Fail(fileName + ": damaged: " + damage);
  tools::PrintLine(head);
  for (const std::string& line : chunks) tools::PrintLine(line);
  std::printf("read %u\n", flags);
  std::vector<TSlideShowObject*> all;
  show->CollectObjects(all);
  // The parts of a picture object are listed on its line.
  std::erase_if(all, [](TSlideShowObject* obj) { return QueryAs<IObjectComponent>(obj) != nullptr; });
  std::printf("objects %zu\n", all.size());
  for (TSlideShowObject* obj : all) tools::PrintLine(ObjectLine(obj));
  for (const std::string& line : MusicLines(*show)) tools::PrintLine(line);
  TWatermarkProperties* watermarks = show->WatermarkProperties();
  std::printf("watermarks %d on %d\n", watermarks->GetCount(), watermarks->WatermarksOn ? 1 : 0);
  for (int i = 0; i < watermarks->GetCount(); ++i) {
    const TWatermark& w = *watermarks->Item(i);
    std::string located;
    if (!w.FileName.empty()) show->FindFile(w.FileName, located);
    tools::PrintLine("watermark file " + FileText(w.FileName, located) + " corner " + std::to_string(w.Corner) +
                     " start " + std::to_string(w.Start) + " duration " + std::to_string(w.Duration) + " enabled " +
                     (w.Enabled ? "1" : "0"));
  }
  if (const TSlideShowPlayerProperties* player = show->PlayerProperties())
    std::printf("player lookahead %d currentonly %d workerlookahead %d\n", player->LookAhead, player->CurrentOnly ? 1 : 0,
                player->WorkerLookAhead);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

// Reads a picture's header only: the decoder checks the stored format and size and then asks for
// the pixel memory, where the probe stops it. So a text file with a picture's extension is refused,
// and a picture far larger than any page shows is still taken (the page draws its placeholder)
// without decoding its pixels here.
struct TProbeDone {};

class TProbeTarget : public TPictureTarget {
 public:
  // A failed load lets go of its pixels with a size of 0 x 0: that is no sign of a good header.
  TColor32* Allocate(int width, int height) override {
    if (width > 0 && height > 0) throw TProbeDone();
    return nullptr;
  }
};

// Why Picture cannot go into a picture list; "" when it can.
std::string PictureProblem(const std::string& picture) {
  if (picture.rfind('|', 0) == 0) {
    if (picture.size() == 1) return "names no package entry";
    return FindPictureClass(picture) ? std::string() : "not a picture format this program reads";
  }
  std::error_code error;
  const auto status = std::filesystem::status(picture, error);
  if (!std::filesystem::exists(status)) return "no such file";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  if (!FindPictureClass(picture)) return "not a picture format this program reads";
  std::FILE* file = std::fopen(picture.c_str(), "rb");
  if (!file) return "cannot be read";
  std::fclose(file);
  // The extension says what the file should be; only its header says what it is.
  try {
    TProbeTarget target;
    CreateGraphicByExtension(picture)->LoadFromFile(picture, target);
  } catch (const TProbeDone&) {
    return {};
  } catch (const std::exception& e) {
    return std::string("not a readable picture: ") + e.what();
  }
  return {};
}

// The player settings create stores; nothing is stored when none is given.
struct TCreatePlayerSettings {
  bool Given = false;
  std::int32_t LookAhead = 10000;
  bool CurrentOnly = false;
  std::int32_t WorkerLookAhead = 30000;
};

int Create(const std::string& out, const std::vector<std::string>& pictures, const std::string* caption,
           const std::vector<std::string>& musicArgs, const std::string* watermark, const TCreatePlayerSettings& player) {
  // The picture formats the program knows, videos among them, before the pictures are checked.
  const TProgramModulesScope modules(TProgramModules::Documents);
  for (const std::string& picture : pictures)
    if (const std::string problem = PictureProblem(picture); !problem.empty()) return Fail(picture + ": " + problem);
  if (watermark)
    if (const std::string problem = PictureProblem(*watermark); !problem.empty())
      return Fail(*watermark + ": " + problem);
  std::vector<std::string> music;
  if (!musicArgs.empty()) {
    const Ref<ISoundSystem> system = GetSoundSystemService();
    if (system->IsSilent() || !system->GetFMODSystem()) {
      const std::string problem = SoundModuleProblem();
      return Fail("the sound system could not start" + (problem.empty() ? std::string() : ": " + problem));
    }
    // An M3U playlist brings its entries; those that cannot be read are named and left out.
    if (const std::string problem = qvs::ExpandMusic(musicArgs, system, music); !problem.empty()) return Fail(problem);
    for (const std::string& file : music)
      if (const std::string problem = qvs::SoundProblem(system, file); !problem.empty()) return Fail(file + ": " + problem);
  }
  std::error_code error;
  if (std::filesystem::is_directory(out, error)) return Fail(out + ": is a folder");
  // Writing the list over one of its own files would destroy that file.
  std::vector<std::string> inputs = pictures;
  inputs.insert(inputs.end(), music.begin(), music.end());
  if (watermark) inputs.push_back(*watermark);
  for (const std::string& input : inputs)
    if (SameFile(out, input)) return Fail(out + ": it is one of the input files");
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  for (const std::string& picture : pictures) {
    auto* obj = New<TPictureSlideShowObject>();
    show->Items()->AddObject(obj);
    obj->SetFileName(picture.rfind('|', 0) == 0 ? picture : qvs::StoredName(picture, out));
    if (caption) {
      obj->TextPart()->SetWideText(*caption);
      obj->TextPart()->SetPlacement(kPlacementBottom);
    }
  }
  for (const std::string& file : music) show->MusicProperties()->PlayList()->Add(qvs::StoredName(file, out));
  // The music runs on the show's clock: paused with the show, placed by the show's time.
  show->MusicProperties()->FollowShow = true;
  if (watermark) {
    show->WatermarkProperties()->Add(watermark->rfind('|', 0) == 0 ? *watermark : qvs::StoredName(*watermark, out));
    show->WatermarkProperties()->WatermarksOn = true;
  }
  if (player.Given) {
    TSlideShowPlayerProperties* stored = show->PlayerProperties(true);
    stored->LookAhead = player.LookAhead;
    stored->CurrentOnly = player.CurrentOnly;
    stored->WorkerLookAhead = player.WorkerLookAhead;
  }
  if (std::string why; !show->SaveToFile(out, why)) return Fail(out + ": cannot be written: " + why);
  return 0;
}

// A whole number in [Low, High]; False for anything else.
// The longest look-ahead create stores: a day.
constexpr std::int32_t kLongestLookAhead = 24 * 3600 * 1000;

bool ParseNumber(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::stoi(text);
  return value >= low && value <= high;
}

// Names a picture the player cannot draw (it shows its placeholder) on standard error, once.
std::function<void(TSlideShowObject*)> ReportNotShown(const std::string& list) {
  return [list](TSlideShowObject* obj) {
    std::string name = obj->GetName();
    if (Ref<IFileReferences> files = QueryAs<IFileReferences>(obj); files && !files->GetStoredFileName().empty())
      name = files->GetStoredFileName();
    tools::FailLine("qvstool", list + ": " + name + ": cannot be drawn, its placeholder is shown");
  };
}

#if defined(OST_WINDOW_VERBS)
// Names every file of the background music that is not found, on standard error; the show plays
// without it.
void ReportMissingMusic(TSlideShow& show, const std::string& list) {
  TMusicPlayList* items = show.MusicProperties()->PlayList();
  for (int i = 0; i < items->Count(); ++i) {
    const std::string& file = items->Item(i)->FileName;
    std::string located;
    if (file.find('|') == std::string::npos && file.find("://") == std::string::npos && !show.FindFile(file, located))
      tools::FailLine("qvstool", list + ": music " + file + ": no such file, the show plays without it");
  }
}
#endif

// The list, its pictures found beside it; nullptr with the message when it cannot be read.
TOwned<TSlideShow> LoadList(const std::string& fileName, std::string& problem) {
  std::string head;
  ChunkLines(fileName, head, problem);
  if (!problem.empty()) {
    problem = fileName + ": " + problem;
    return nullptr;
  }
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(std::filesystem::absolute(fileName).lexically_normal().generic_string());
  const std::uint32_t flags = show->LoadFromFile(fileName);
  if (const std::string damage = show->WholeDocumentProblem(flags); !damage.empty()) {
    problem = fileName + ": damaged: " + damage;
    return nullptr;
  }
  return show;
}

// The list read for playing as LoadList reads it; nullptr with the message also when an object
// cannot be played.
TOwned<TSlideShow> LoadForPlaying(const std::string& fileName, std::string& problem) {
  TOwned<TSlideShow> show = LoadList(fileName, problem);
  if (!show) return nullptr;
  // An object without time would be passed over unseen (or, before its end wrapped, never end).
  std::int32_t duration = 0;
  if (TSlideShowObject* obj = TTimeList::FindUnplayableDuration(show.get(), duration)) {
    std::string name = "\"" + obj->GetName() + "\"";
    if (Ref<IFileReferences> files = QueryAs<IFileReferences>(obj); files && !files->GetStoredFileName().empty())
      name += " (" + files->GetStoredFileName() + ")";
    problem = fileName + ": object " + name + " lasts " + std::to_string(duration) + " ms, which cannot be played";
    return nullptr;
  }
  return show;
}

// "WxH" of 1 to 16384 pixels each.
bool ParseSize(const std::string& size, std::int32_t& width, std::int32_t& height) {
  const std::size_t x = size.find('x');
  return x != std::string::npos && ParseNumber(size.substr(0, x), 1, 16384, width) &&
         ParseNumber(size.substr(x + 1), 1, 16384, height);
}

#if defined(OST_WINDOW_VERBS)
int Play(const std::vector<std::string>& args) {
  TPlayWindowOptions options;
  std::size_t i = 0;
  bool sized = false;
  for (; i + 1 < args.size(); ++i) {
    if (args[i] == "--size" && i + 2 < args.size() && !sized && !options.FullScreen) {
      if (!ParseSize(args[i + 1], options.Width, options.Height))
        return Fail(args[i + 1] + ": not a size WxH of 1 to 16384 pixels each");
      sized = true;
      ++i;
    } else if (args[i] == "--fullscreen" && !sized && !options.FullScreen) {
      options.FullScreen = true;
    } else if (args[i] == "--fps" && !options.ShowFrameRate) {
      options.ShowFrameRate = true;
    } else {
      return Usage();
    }
  }
  if (i + 1 != args.size()) return Usage();
  const std::string& fileName = args[i];
  // The page set: texts of the show expand the variables of its objects (the object text variables)
  // and the page variables, as the program's pages do; file access and bitmaps come with the document
  // set under it.
  const TProgramModulesScope modules(TProgramModules::Pages);
  std::string problem;
  TOwned<TSlideShow> show = LoadForPlaying(fileName, problem);
  if (!show) return Fail(problem);
  ReportMissingMusic(*show, fileName);
  options.OnObjectNotShown = ReportNotShown(fileName);
  TPlayWindowStats stats;
  if (PlaySlideShowInWindow(show.get(), std::filesystem::path(fileName).filename().string(), options, stats,
                            problem) != 0)
    return Fail(fileName + ": " + problem);
  if (options.ShowFrameRate)
    tools::PrintLine("frames presented " + std::to_string(stats.Presented) + " shown " + std::to_string(stats.Shown) +
                     " dropped " + std::to_string(stats.Dropped));
  return 0;
}
#endif

// The texts of the frame just rendered, as the objects that drew them laid them out: text objects,
// and the pictures and collages that carry a caption in their picture.
void PrintFrameTexts(THeadlessSlideShowPlayer& player, std::int32_t time) {
  for (TSlideShowObject* obj : player.ActiveObjects())
    if (const Ref<IFrameTexts> texts = QueryAs<IFrameTexts>(obj))
      for (const std::string& text : texts->GetFrameTexts()) tools::PrintLine(std::to_string(time) + " " + text);
}

// The largest output of frames. The player holds some six bitmaps of the output's size at once (its
// front, back and restore buffers and the pictures it shows and prepares), a page of the page road
// about three of the page's size; outputs of up to half the largest page (TBitmap32::kMaxPixels)
// therefore take at most the memory of the largest page, some 3 GB.
constexpr std::int64_t kMaxFramePixels = TBitmap32::kMaxPixels / 2;

int Frames(const std::string& fileName, const std::string& size, const std::string& timeList, const std::string& prefix,
           bool texts) {
  std::int32_t width = 0, height = 0;
  if (!ParseSize(size, width, height)) return Fail(size + ": not a size WxH of 1 to 16384 pixels each");
  if (std::int64_t{width} * height > kMaxFramePixels)
    return Fail(size + ": too large: frames of more than " + std::to_string(kMaxFramePixels) +
                " pixels would take more than 3 GB");
  std::vector<std::int32_t> times;
  std::stringstream list(timeList);
  for (std::string item; std::getline(list, item, ',');) {
    std::int32_t t = 0;
    if (!ParseNumber(item, 0, 24 * 3600 * 1000, t)) return Fail(timeList + ": not a list of times in ms");
    times.push_back(t);
  }
  if (times.empty() || timeList.back() == ',') return Fail(timeList + ": not a list of times in ms");
  // The page set: texts of the show expand the variables of its objects (the object text variables)
  // and the page variables, as the program's pages do; file access and bitmaps come with the document
  // set under it.
  const TProgramModulesScope modules(TProgramModules::Pages);
  std::string problem;
  TOwned<TSlideShow> show = LoadForPlaying(fileName, problem);
  if (!show) return Fail(problem);
  // The frames are taken in time order; each file is named after its time.
  std::vector<std::int32_t> order = times;
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  // A frame written over the list or a file it uses (a picture, a music file) would destroy it: such an
  // output is refused before any frame is written.
  std::vector<std::string> inputs{fileName};
  const Ref<IStringList> used = show->GetUsedFiles();
  for (int i = 0; used && i < used->GetCount(); ++i)
    if (std::string full; show->FindFile(used->Get(i), full)) inputs.push_back(full);
  for (std::int32_t t : order)
    for (const std::string& input : inputs)
      if (const std::string out = prefix + std::to_string(t) + ".png"; SameFile(out, input))
        return Fail(out + ": it is one of the input files");
  TOwned<THeadlessSlideShowPlayer> player = MakeOwned<THeadlessSlideShowPlayer>();
  player->SetOutputSize(width, height);
  player->OnObjectNotShown = ReportNotShown(fileName);
  // A show that ends is held at its last frame instead of starting again.
  show->ShowProperties()->SetEndAction(1);
  player->Start(show.get());
  TGraphicPtr png = CreateGraphicByExtension("png");
  std::int32_t now = 0;
  for (std::int32_t t : order) {
    for (; now < t; now += 40) player->RenderAt(now);
    player->RenderAt(t);
    now = t + 40;
    if (texts) PrintFrameTexts(*player, t);
    const TBitmap32& frame = *player->GetFrontBuffer();
    const std::string out = prefix + std::to_string(t) + ".png";
    try {
      png->SaveToFile(out, {frame.Bits(), frame.Width(), frame.Height()});
    } catch (const std::exception& e) {
      return Fail(out + ": cannot be written: " + e.what());
    }
  }
  player->Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Messages and windows in the language the user chose for the program.
  UseProgramLanguage();
  if (args.size() == 1 && args[0] == "--help") return tools::PrintHelp("qvstool", kHelp);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
#if defined(OST_WINDOW_VERBS)
  if (args.size() >= 2 && args.size() <= 5 && args[0] == "edit") {
    // --grid CELLS before FILE.
    std::int32_t grid = 0;
    const std::size_t first = args[1] == "--grid" ? 3 : 1;
    if (args.size() <= first || args.size() > first + 2) return Usage();
    if (first == 3 && !ParseNumber(args[2], 1, TDesignViewGrid::kMaxDivisions, grid))
      return Fail(args[2] + ": not a number of grid cells from 1 to " + std::to_string(TDesignViewGrid::kMaxDivisions));
    return Edit(args[first], args.size() == first + 2 ? args[first + 1] : "0", grid);
  }
  if (args.size() >= 2 && args[0] == "play") {
    try {
      return Play({args.begin() + 1, args.end()});
    } catch (const std::exception& e) {
      return Fail(args.back() + ": " + e.what());
    }
  }
#else
  if (args.size() >= 2 && args.size() <= 5 && args[0] == "edit") return tools::RunWindowVerb("qvstool", argv);
  if (args.size() >= 2 && args[0] == "play") return tools::RunWindowVerb("qvstool", argv);
#endif
  if (args.size() >= 2 && args[0] == "sound") return qvs::SoundVerb({args.begin() + 1, args.end()});
  if (args.size() >= 2 && args[0] == "music") {
    try {
      return qvs::MusicVerb({args.begin() + 1, args.end()}, LoadList);
    } catch (const std::exception& e) {
      return Fail(args.back() + ": " + e.what());
    }
  }
  if ((args.size() == 5 || (args.size() == 6 && args[1] == "--texts")) && args[0] == "frames") {
    const std::size_t first = args.size() - 4;
    try {
      return Frames(args[first], args[first + 1], args[first + 2], args[first + 3], args.size() == 6);
    } catch (const std::exception& e) {
      return Fail(args[first] + ": " + e.what());
    }
  }
  if (args.size() >= 3 && args[0] == "create") {
    // The options come before OUT, in any order; --music as often as wanted, the others once.
    const std::string* caption = nullptr;
    const std::string* watermark = nullptr;
    std::vector<std::string> music;
    TCreatePlayerSettings player;
    bool lookAhead = false, workerLookAhead = false;
    std::size_t first = 1;
    while (first + 1 < args.size() && args[first].rfind("--", 0) == 0) {
      if (args[first] == "--current-only") {
        if (player.CurrentOnly) return Usage();
        player.Given = player.CurrentOnly = true;
        ++first;
        continue;
      }
      if (args[first] == "--lookahead" || args[first] == "--worker-lookahead") {
        bool& seen = args[first] == "--lookahead" ? lookAhead : workerLookAhead;
        std::int32_t& value = args[first] == "--lookahead" ? player.LookAhead : player.WorkerLookAhead;
        if (seen) return Usage();
        if (!ParseNumber(args[first + 1], 0, kLongestLookAhead, value))
          return Fail(args[first + 1] + ": not a time of 0 to " + std::to_string(kLongestLookAhead) + " ms");
        seen = player.Given = true;
        first += 2;
        continue;
      }
      if (args[first] != "--caption" && args[first] != "--music" && args[first] != "--watermark") return Usage();
      if (args[first] == "--music") {
        music.push_back(args[first + 1]);
      } else {
        const std::string*& value = args[first] == "--caption" ? caption : watermark;
        if (value) return Usage();
        value = &args[first + 1];
      }
      first += 2;
    }
    if (first + 1 >= args.size()) return Usage();
    try {
      return Create(args[first], {args.begin() + static_cast<std::ptrdiff_t>(first) + 1, args.end()}, caption, music,
                    watermark, player);
    } catch (const std::exception& e) {
      return Fail(args[first] + ": " + e.what());
    }
  }
  return Usage();
}
