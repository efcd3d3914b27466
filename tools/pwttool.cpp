// pwttool: shows what a page-template project file holds.
//
//   pwttool dump PROJECT    the pages with their elements, then the structure tree, one line each:
//                             page ID "CAPTION" WIDTHxHEIGHT CLASS
//                               element CLASS LEFT TOP RIGHT BOTTOM {ID}   (bounds "-" when the
//                                                                           class has none or is unknown)
//                             structure
//                               CLASS                                      (two blanks per level)
//
//   pwttool layout PROJECT PICTURELIST
//                           the dated pages of the calendar project laid out over the picture list
//                           (a slide-show document), one line each, the fields after tabs:
//                             NUMBER  CAPTION  FIRST-DAY  LAST-DAY  PICTURE-FILE...
//                           days as YYYY-MM-DD, pictures by their stored file names
//
// Elements of classes this program does not know are listed by their stored class name and ID.
// Exit status 0 on success, 1 with a one-line message on stderr, "pwttool: FILE: what is wrong",
// otherwise.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/StreamingServices.h"
#include "framework/AfterInitialization.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarEventTree.h"
#include "pages/CalendarStructureEvents.h"
#include "pages/PageLayoutTools.h"
#include "pages/PictureListTree.h"
#include "pages/VirtualProjectRenderer.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "pages/ElementBoundsInt.h"
#include "pages/PageTemplateProject.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"

namespace {

using namespace ost;

int Fail(const std::string& message) {
  std::fprintf(stderr, "pwttool: %s\n", message.c_str());
  return 1;
}

int Usage() { return Fail("usage: pwttool dump PROJECT | pwttool layout PROJECT PICTURELIST"); }

std::string FormatDouble(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// One element chunk: a known class loads itself; an unknown one is read for its stored ID, the last
// 16 bytes of its data sub-chunk.
std::string DescribeElement(TZirpStream& stream) {
  const std::string className = stream.ReadString();
  std::string bounds = "-";
  TGUID id{};
  if (TPageElement* element = CreatePageElement(className)) {
    TOwned<TPageElement> owned(element);
    element->LoadFromZirpStream(stream);
    if (const Ref<IElementBounds> b = ObjectAs<IElementBounds>(element)) {
      const TDoubleRect r = b->GetBounds();
      bounds = FormatDouble(r.Left) + " " + FormatDouble(r.Top) + " " + FormatDouble(r.Right) + " " + FormatDouble(r.Bottom);
    }
    id = element->ID();
  } else {
    TReadSubChunkScope data(stream);
    std::vector<std::uint8_t> rest;
    while (!stream.EndOfSubChunk()) rest.push_back(stream.ReadByte());
    if (rest.size() >= 16) std::memcpy(&id, rest.data() + rest.size() - 16, 16);
  }
  return "  element " + className + " " + bounds + " " + id.ToString();
}

void DumpPages(TZirpStream& stream, std::string& out) {
  ReadNestedStream(stream, [&](TZirpStream& pages) {
    for (std::int32_t i = 0; i < pages.Header().ChunkCount; ++i) {
      TZirpChunkHeader chunk;
      pages.BeginReadChunk(chunk);
      if (chunk.ID == kPageTemplateChunkID) {
        const std::string className = pages.ReadString();
        TPageTemplate* created = CreatePageTemplate(className);
        if (!created) {
          out += "page ? \"\" 0x0 " + className + "\n";
        } else {
          TOwned<TPageTemplate> page(created);
          {
            TReadSubChunkScope settings(pages);
            page->Properties()->LoadFromZirpStream(pages);
          }
          const TPageTemplateProperties& p = *page->Properties();
          out += "page " + std::to_string(p.ID) + " \"" + p.Caption + "\" " + std::to_string(p.Width) + "x" +
                 std::to_string(p.Height) + " " + className + "\n";
          TReadSubChunkScope elements(pages);
          ReadNestedStream(pages, [&](TZirpStream& list) {
            for (std::int32_t e = 0; e < list.Header().ChunkCount; ++e) {
              TZirpChunkHeader elementChunk;
              list.BeginReadChunk(elementChunk);
              if (elementChunk.ID == kPageElementChunkID) out += DescribeElement(list) + "\n";
              list.EndReadChunk();
            }
            return true;
          });
        }
      }
      pages.EndReadChunk();
    }
    return true;
  });
}

int Dump(const std::string& fileName) {
  std::string out;
  try {
    TMemoryStream memory;
    {
      TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      memory.CopyFrom(file, 0);
    }
    memory.SetPosition(0);
    TZirpStreamWinTypes z(&memory, zmRead);
    if (z.GetFormatType() != kPageTemplateProjectFormatType) return Fail(fileName + ": not a page-template project");
    std::vector<std::uint8_t> structure;
    for (std::int32_t i = 0; i < z.Header().ChunkCount; ++i) {
      TZirpChunkHeader chunk;
      z.BeginReadChunk(chunk);
      if (chunk.ID == kPageTemplateListChunkID) DumpPages(z, out);
      if (chunk.ID == kProjectStructureChunkID) {
        structure.resize(static_cast<std::size_t>(chunk.Size - kChunkHeaderSize));
        if (!structure.empty()) z.ReadBuffer(structure.data(), static_cast<std::int32_t>(structure.size()));
      }
      z.EndReadChunk();
    }
    out += "structure\n";
    if (!structure.empty())
      for (const auto& [depth, className] : ListStoredStructure(structure))
        out += std::string(2 * static_cast<std::size_t>(depth + 1), ' ') + className + "\n";
  } catch (const std::exception& e) {
    return Fail(fileName + ": " + e.what());
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// The services, classes and plug-ins a project and a picture list need, registered as the program's
// start-up does.
void RegisterLayoutClasses() {
  test::RegisterStreamingServices();
  for (TClass cls : {TPlayableSlideShowObject::StaticClass(), TVisibleSlideShowObject::StaticClass(),
                     TDataContainerSlideShowObject::StaticClass()})
    RegisterSlideShowObjectClass(cls);
  RegisterCollectionClasses();
  RegisterDummySlideShowObject();
  RegisterSlideShowObjectEvents();
  RegisterCalendarEventItemClasses();
  InitStructureElementsModule();
  InitCalendarStructureEventsModule();
  GetAfterInitialization()->RunList(true);
}

// Undoes RegisterLayoutClasses before the program's static objects go.
void UnregisterLayoutClasses() {
  GetUnregisterHooks()->RunList(true);
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FinalizeCalendarStructureEventsModule();
  FinalizeStructureElementsModule();
  FreeInterfaceFactories();
}

bool IsReadableFile(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}

int Layout(const std::string& projectName, const std::string& listName) {
  if (!IsReadableFile(projectName)) return Fail(projectName + ": no such file");
  if (!IsReadableFile(listName)) return Fail(listName + ": no such file");
  RegisterLayoutClasses();
  struct TUnregister {
    ~TUnregister() { UnregisterLayoutClasses(); }
  } const unregister;
  std::vector<std::string> lines;
  try {
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    if (!project->LoadFromFileDefault(projectName)) return Fail(projectName + ": not a readable calendar project");
    TOwned<TSlideShow> pictures = MakeOwned<TSlideShow>();
    if (!(pictures->LoadFromFile(listName) & kShowReadDocument)) return Fail(listName + ": not a readable picture list");
    Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
    renderer->SetProject(project.get());
    renderer->ObjectTree = CreatePictureListTree(*pictures);
    TOwned<TRenderPageTemplateList> list = renderer->Execute();
    lines = FormatPageLayout(*list);
    project->ObjectTree = nullptr;
  } catch (const std::exception& e) {
    return Fail(projectName + ": " + e.what());
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 3 && args[0] == "layout") return Layout(args[1], args[2]);
  return Usage();
}
