/*
 * Wraps the file-access service that the interface factory holds: it looks up the service's faces,
 * registers it, reads and writes an options record only after checking its Size, and offers
 * openers that fill a fresh record from a search-path source before calling OpenStreamEx. Picture
 * loading goes through one process-wide decoder that SetGraphicDecoder stores and
 * LoadGraphicViaAccess calls with an opened stream and the chosen extension.
 */
#include "persistence/FileAccessTools.h"

#include <unistd.h>

#include <climits>

#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"

namespace ost {
namespace {

// Every access to SearchPaths or FileExt passes this test, so a nullptr record, or one whose Size
// is below kFileAccessOptionsV1Size, is left untouched and reads as empty.
bool HasFields(const TFileAccessOptionsV1* options) {
  return options && options->Size >= kFileAccessOptionsV1Size;
}

// A function-local static, so an empty decoder exists from first use on, whatever order the
// modules start in.
TGraphicDecoder& GraphicDecoder() {
  static TGraphicDecoder decoder;
  return decoder;
}

}  // namespace

Ref<IFileAccess> GetFileAccess() { return GetService<IFileAccess>(); }

Ref<IFileAccessExtended> GetFileAccessExtended() { return GetFileAccess().As<IFileAccessExtended>(); }

Ref<IPackageRegistry> GetPackageRegistry() { return GetFileAccess().As<IPackageRegistry>(); }

void RegisterFileAccess(const Ref<IInterface>& instance) {
  Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!instance) {
    factory->Unregister(IFileAccess::IID);
    return;
  }
  // The factory keeps one registration per interface and module and refuses a second one of the same
  // module; its lookup would fall back to another module's service (a plug-in's registered earlier)
  // and so cannot tell whether this module has one.
  factory->RegisterSingleton(IFileAccess::IID, instance, HInstance());
}

// SearchPaths is cleared before it is filled, so a reused record keeps no folders from an earlier
// call. A source that answers no list leaves it empty, and a source without the IFileSearchPaths
// face leaves the record as it was.
void FillOptionsSearchPaths(const Ref<IInterface>& pathSource, TFileAccessOptionsV1* options) {
  if (!pathSource || !HasFields(options)) return;
  Ref<IFileSearchPaths> source = pathSource.As<IFileSearchPaths>();
  if (!source) return;
  options->SearchPaths.clear();
  if (Ref<IStringList> paths = source->GetSearchPaths())
    for (int i = 0; i < paths->GetCount(); ++i) options->SearchPaths.push_back(paths->Get(i));
}

std::vector<std::string> GetOptionsSearchPaths(const TFileAccessOptionsV1* options) {
  return HasFields(options) ? options->SearchPaths : std::vector<std::string>();
}

void SetOptionsFileExt(TFileAccessOptionsV1* options, const std::string& fileExt) {
  if (HasFields(options)) options->FileExt = fileExt;
}

TOwned<TStream> OpenAccessStreamEx(const std::string& fileName, const Ref<IInterface>& pathSource,
                                            std::string& fileExt) {
  // A default-constructed record already has its full Size, so the service reads the search paths
  // and writes FileExt back.
  TFileAccessOptionsV1 options;
  FillOptionsSearchPaths(pathSource, &options);
  TOwned<TStream> stream = GetFileAccessExtended()->OpenStreamEx(fileName, &options);
  fileExt = options.FileExt;
  return stream;
}

TOwned<TStream> OpenAccessStream(const std::string& fileName, const Ref<IInterface>& pathSource) {
  std::string fileExt;
  return OpenAccessStreamEx(fileName, pathSource, fileExt);
}

std::int64_t GetAccessFileSizeInPaths(const std::string& fileName, const Ref<IInterface>& pathSource) {
  // The size comes from an opened stream, so a name that only a package holds is measured too.
  TOwned<TStream> stream = OpenAccessStream(fileName, pathSource);
  return stream ? stream->GetSize() : -1;
}

std::int64_t GetAccessFileSize(const std::string& fileName) { return GetAccessFileSizeInPaths(fileName, nullptr); }

std::string ExtractNameExt(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t delimiter = fileName.find_last_of("\\/|");
  // Example: "pak.dat|bilder/a.png" gives ".png", while "ordner.x/datei" gives "" because its last
  // dot lies before the last "/".
  if (dot == std::string::npos || (delimiter != std::string::npos && dot < delimiter)) return {};
  return fileName.substr(dot);
}

std::string GetProgramFileName() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length; an error
  // (-1) gives "".
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

void SetGraphicDecoder(TGraphicDecoder decoder) {
  ReportHookSet(kGraphicDecoderHook, static_cast<bool>(decoder));
  GraphicDecoder() = std::move(decoder);
}

bool GraphicDecoderAssigned() { return static_cast<bool>(GraphicDecoder()); }

std::unique_ptr<TObject> LoadGraphicViaAccess(const Ref<IInterface>& access, const std::string& fileName,
                                              TFileAccessOptionsV1* options) {
  try {
    const TGraphicDecoder& decode = GraphicDecoder();
    if (!decode) {
      // The imaging module sets the decoder; a process that reads pictures without it says so once.
      ReportMissingAnswer("TGraphicDecoder");
      return nullptr;
    }
    // This is tested after the decoder, so a missing decoder is reported even when access is
    // nullptr.
    if (!access) return nullptr;
    TOwned<TStream> stream;
    std::string fileExt;
    if (Ref<IFileAccessExtended> extended = access.As<IFileAccessExtended>()) {
      stream = extended->OpenStreamEx(fileName, options);
      // Only the extended opener reports an extension. A plain IFileAccess, or a record without
      // the fields, leaves fileExt empty, so the name's own extension is used below.
      if (HasFields(options)) fileExt = options->FileExt;
    } else if (Ref<IFileAccess> plain = access.As<IFileAccess>()) {
      stream = plain->OpenStream(fileName);
    }
    if (!stream) return nullptr;
    if (fileExt.empty()) fileExt = ExtractNameExt(fileName);
    // The decoder reads from the first byte, whatever position the opener left.
    stream->SetPosition(0);
    return decode(*stream, fileExt);
  } catch (...) {
    // nullptr is "no picture"; the caller names the file.
    return nullptr;
  }
}

std::unique_ptr<TObject> LoadGraphicWithPaths(const Ref<IInterface>& access, const std::string& fileName,
                                              const Ref<IInterface>& pathSource) {
  TFileAccessOptionsV1 options;
  FillOptionsSearchPaths(pathSource, &options);
  return LoadGraphicViaAccess(access, fileName, &options);
}

}  // namespace ost
