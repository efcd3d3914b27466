// qvstool: looks into slide-show documents.
//
//   qvstool dump FILE
//       Prints the document's top-level chunks and its object tree in a stable text form:
//         format TYPE version VERSION chunks COUNT
//         chunk ID size SIZE [CLASS]          one line per top-level chunk (property sets name their class)
//         read FLAGS                          the reader's result flags
//         objects COUNT
//         CLASS GUID track T duration D file F   one line per object in pre-order, two blanks per level
//       Objects of classes this program does not know are left out (the read flags say so).
//
// Exit status 0 on success, 1 with a one-line message on standard error, "qvstool: FILE: what is
// wrong", when FILE cannot be read as a slide-show document.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/StreamingServices.h"
#include "framework/FileReferencesInt.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowFile.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace {

using namespace ost;

int Fail(const std::string& message) {
  std::fprintf(stderr, "qvstool: %s\n", message.c_str());
  return 1;
}

int Usage() { return Fail("usage: qvstool dump FILE"); }

// The object classes the tool knows by name.
std::vector<TClass> KnownClasses() {
  return {TPlayableSlideShowObject::StaticClass(), TVisibleSlideShowObject::StaticClass(),
          TDataContainerSlideShowObject::StaticClass()};
}

// The services and classes a document needs, registered as the program's start-up does.
void RegisterClasses() {
  test::RegisterStreamingServices();
  for (TClass cls : KnownClasses()) RegisterSlideShowObjectClass(cls);
  RegisterCollectionClasses();
  RegisterDummySlideShowObject();
  RegisterSlideShowObjectEvents();
}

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
  try {
    TFileStream file(fileName, fmOpenRead);
    TZirpStreamWinTypes z(&file, zmRead);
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
    problem = std::string("damaged: ") + e.what();
  }
  return lines;
}

std::string ObjectLine(TSlideShowObject* obj) {
  std::string file = "-";
  if (Ref<IFileReferences> refs = QueryAs<IFileReferences>(obj))
    if (const std::string stored = refs->GetStoredFileName(); !stored.empty()) file = stored;
  return std::string(static_cast<std::size_t>(obj->GetLevel()) * 2, ' ') + obj->ClassName() + " " +
         obj->GetItemGUID().ToString() + " track " + std::to_string(obj->GetTrack()) + " duration " +
         std::to_string(obj->GetDuration()) + " file " + file;
}

int Dump(const std::string& fileName) {
  std::string head, problem;
  const std::vector<std::string> chunks = ChunkLines(fileName, head, problem);
  if (!problem.empty()) return Fail(fileName + ": " + problem);
  RegisterClasses();
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  const std::uint32_t flags = show->LoadFromFile(fileName);
  if (!(flags & kShowReadDocument)) return Fail(fileName + ": damaged: the chunks cannot be read");
  std::printf("%s\n", head.c_str());
  for (const std::string& line : chunks) std::printf("%s\n", line.c_str());
  std::printf("read %u\n", flags);
  std::vector<TSlideShowObject*> all;
  show->CollectObjects(all);
  std::printf("objects %zu\n", all.size());
  for (TSlideShowObject* obj : all) std::printf("%s\n", ObjectLine(obj).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  return Usage();
}
