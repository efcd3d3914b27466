// Free routines over the file-access service: finding it, filling and reading the options record,
// opening and measuring files by name, and the seam through which the bitmap layer loads pictures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/FileAccessInt.h"
#include "platform/HookId.h"

namespace ost {

// The service from the interface factory (raises when none is registered).
Ref<IFileAccess> GetFileAccess();
// Its other faces; nullptr when the service has none.
Ref<IFileAccessExtended> GetFileAccessExtended();
Ref<IPackageRegistry> GetPackageRegistry();
// Registers Instance as the IFileAccess singleton of this module unless one is registered already;
// nullptr unregisters the service.
void RegisterFileAccess(const Ref<IInterface>& instance);

// Options.SearchPaths := the folders PathSource (an IFileSearchPaths) lists, when both are given and
// Options has the fields.
void FillOptionsSearchPaths(const Ref<IInterface>& pathSource, TFileAccessOptionsV1* options);
// A copy of SearchPaths; empty when Options is nullptr or lacks the field.
std::vector<std::string> GetOptionsSearchPaths(const TFileAccessOptionsV1* options);
void SetOptionsFileExt(TFileAccessOptionsV1* options, const std::string& fileExt);

// Opens FileName through the service with the search paths of PathSource (may be nullptr); FileExt
// receives the extension of the file actually opened. nullptr when nothing opens it. Like every
// routine here over the service, safe from any thread.
TOwned<TStream> OpenAccessStreamEx(const std::string& fileName, const Ref<IInterface>& pathSource,
                                   std::string& fileExt);
TOwned<TStream> OpenAccessStream(const std::string& fileName, const Ref<IInterface>& pathSource);
// The size of the file the service opens by that name; -1 when it cannot be opened.
std::int64_t GetAccessFileSizeInPaths(const std::string& fileName, const Ref<IInterface>& pathSource);
std::int64_t GetAccessFileSize(const std::string& fileName);

// The extension of a name, with its dot, from the last "." after the last "/", "\" (package inner
// names may use either) or "|" (so a package name gives its inner name's); empty when there is none.
std::string ExtractNameExt(const std::string& fileName);

// The program's own file (the executable the process runs), which may carry an appended package.
std::string GetProgramFileName();

// ---- picture loading: the seam for the bitmap layer ----
//
// Pictures are decoded by the bitmap layer, which is built above this library. At start-up it
// registers its decoder here: a function that makes the graphic object registered for the extension
// (with its dot) and loads it from the stream, answering nullptr when no class is registered for the
// extension or the load fails. The bitmap layer also provides, over LoadGraphicViaAccess, the picture
// and 32-bit bitmap loaders by name and LoadCachedBitmap32 with its bitmap cache.
using TGraphicDecoder = std::function<std::unique_ptr<TObject>(TStream& stream, const std::string& fileExt)>;
// nullptr removes the decoder.
inline constexpr THookId kGraphicDecoderHook{"SetGraphicDecoder"};
void SetGraphicDecoder(TGraphicDecoder decoder);
bool GraphicDecoderAssigned();

// Opens FileName through Access (through OpenStreamEx with Options when Access has the extended face,
// else through OpenStream) and decodes it by extension: the extension the opener reported in Options,
// else that of FileName. nullptr when there is no stream, no decoder or the decoding fails; never
// raises.
std::unique_ptr<TObject> LoadGraphicViaAccess(const Ref<IInterface>& access, const std::string& fileName,
                                              TFileAccessOptionsV1* options);
// The same with the search paths of PathSource.
std::unique_ptr<TObject> LoadGraphicWithPaths(const Ref<IInterface>& access, const std::string& fileName,
                                              const Ref<IInterface>& pathSource);

}  // namespace ost
