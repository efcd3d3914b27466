/*
 * Implements the picture engine and its settings. The settings are written to a chunked stream,
 * with the writer stored by class name so that loading can make it again. Writers are copied by
 * saving and reloading them through a memory stream. The engine reads size and resolution through
 * PictureSettings, and each caller checks it for nil. After each page it saves a numbered file
 * unless BitmapMode is set, which RenderToBitmap sets for one render.
 */
#include "desktop/PrintWizardPictureEngine.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "framework/FileTools.h"
#include "framework/SystemTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamInt.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {

namespace {

std::int64_t ToPixels(TMeasurementUnit unit, double resolution, double value) {
  // Pixel sizes are only rounded, by std::nearbyint in the default mode: 1023.5 gives 1024, and
  // 1022.5 gives 1022 (ties go to even).
  if (unit == muPixels) return static_cast<std::int64_t>(std::nearbyint(value));
  return UnitToPixelsRounded(unit, resolution, value);
}

}  // namespace

// Copies by saving into a memory stream and loading the bytes into a new object of the same class,
// so a subclass only needs its stream methods.
TOwned<TPictureFileWriter> TPictureFileWriter::Clone() const {
  TOwned<TPictureFileWriter> copy = CreateOwnedAs<TPictureFileWriter>(ClassType());
  if (!copy) return copy;
  const Ref<IZirpStream> stream = GetService<IZirpStream>();
  stream->OpenIStream(GetService<IMemoryStream>(), zmNoHeader);
  // SaveToZirpStream is not const, hence the cast; a failed save or load gives nil, not a half-set
  // copy.
  if (!const_cast<TPictureFileWriter*>(this)->SaveToZirpStream(*stream)) return {};
  stream->Seek(0);
  if (!copy->LoadFromZirpStream(*stream)) return {};
  return copy;
}

bool TPngPictureFileWriter::SaveBitmap(const Ref<IBitmap32>& bitmap, const std::string& fileName) {
  // Cleared first, so a successful save leaves no message from an earlier failure.
  LastError.clear();
  try {
    if (!bitmap) throw Exception("no page");
    TGraphicPtr png = CreateGraphicByExtension("png");
    png->SaveToFile(fileName, {bitmap->GetBits(), bitmap->GetWidth(), bitmap->GetHeight()});
    return true;
  } catch (const std::exception& e) {
    // The engine reports the file that was not saved; why stays here for whoever shows it.
    LastError = TrMessage(e.what());
    return false;
  }
}

TPrintWizardPictureEngineProperties::TPrintWizardPictureEngineProperties() {
  // Only the US locale changes the defaults, to letter size in inches; elsewhere the member
  // initializers keep 21 x 29.7 cm.
  if (IsUSLocale()) {
    Width = 8.5;
    Height = 11.0;
    Unit = muInches;
  }
}

bool TPrintWizardPictureEngineProperties::SaveToZirpStream(TZirpStream& stream) {
  // LoadFromZirpStream reads these fields in exactly this order, so the two must change together.
  if (!TRenderEngineProperties::SaveToZirpStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream, 0);
    stream.WriteString(OutputFolder);
    stream.WriteString(FilePrefix);
    stream.WriteDouble(Width);
    stream.WriteDouble(Height);
    stream.WriteByte(Unit);
    stream.WriteDouble(Resolution);
    {
      // Written even without a writer; its empty content is how the loader knows there is none.
      TWriteSubChunkScope writerChunk(stream, 0);
      if (Writer) {
        stream.WriteString(Writer->ClassName());
        TWriteSubChunkScope dataChunk(stream, 0);
        if (!Writer->SaveToZirpStream(stream)) return false;
        dataChunk.Close();
      }
      writerChunk.Close();
    }
    chunk.Close();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TPrintWizardPictureEngineProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TRenderEngineProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    OutputFolder = stream.ReadString();
    FilePrefix = stream.ReadString();
    Width = stream.ReadDouble();
    Height = stream.ReadDouble();
    Unit = stream.ReadByte();
    Resolution = stream.ReadDouble();
    // The old writer goes first, so a stream with no writer or an unknown class leaves none rather
    // than the previous one.
    FreeWriter();
    TReadSubChunkScope writerChunk(stream);
    if (writerChunk.ContentSize() > 0) {
      const std::string className = stream.ReadString();
      TOwned<TPictureFileWriter> writer = CreateOwnedAs<TPictureFileWriter>(GetClass(className));
      if (writer) {
        TReadSubChunkScope dataChunk(stream);
        if (!writer->LoadFromZirpStream(stream)) return false;
        // Taken over only after its data loaded, so a failed load never leaves a partly read
        // writer.
        Writer = std::move(writer);
      }
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TPrintWizardPictureEngineProperties::SetWriter(const TPictureFileWriter* source) {
  FreeWriter();
  // A clone, so the settings own their writer apart from Source.
  if (source) Writer = source->Clone();
}

std::int64_t TPrintWizardPictureEngineProperties::GetPixelWidth() const { return ToPixels(Unit, Resolution, Width); }
std::int64_t TPrintWizardPictureEngineProperties::GetPixelHeight() const { return ToPixels(Unit, Resolution, Height); }

bool TPrintWizardPictureEngineProperties::IsValid() const {
  return !OutputFolder.empty() && !FilePrefix.empty() && Writer;
}

// ---- the engine

TPrintWizardPictureEngineProperties* TPrintWizardPictureEngine::PictureSettings() const {
  return dynamic_cast<TPrintWizardPictureEngineProperties*>(Properties);
}

double TPrintWizardPictureEngine::GetResolution() {
  TPrintWizardPictureEngineProperties* settings = PictureSettings();
  return settings ? settings->Resolution : TPrintWizardRenderEngine::GetResolution();
}

void TPrintWizardPictureEngine::GetPageRect(TRect& rect) {
  rect = TRect{};
  TPrintWizardPictureEngineProperties* settings = PictureSettings();
  if (!settings) return;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  // The rectangle holds 32-bit values: a negative size becomes 0, and 3,000,000,000 pixels becomes
  // 2,147,483,647.
  rect.Right = static_cast<std::int32_t>(std::clamp<std::int64_t>(settings->GetPixelWidth(), 0, kLargest));
  rect.Bottom = static_cast<std::int32_t>(std::clamp<std::int64_t>(settings->GetPixelHeight(), 0, kLargest));
}

void TPrintWizardPictureEngine::PageRendered() {
  if (!BitmapMode) SavePage();
}

void TPrintWizardPictureEngine::GetFileName(std::string& name) {
  TPrintWizardPictureEngineProperties* settings = PictureSettings();
  name = settings ? MakePageFileName(*settings, PageNumber) : std::string();
}

void TPrintWizardPictureEngine::SavePage() {
  TPrintWizardPictureEngineProperties* settings = PictureSettings();
  if (!settings) return;
  std::string name;
  GetFileName(name);
  if (IsExistingFile(name) && ErrorCounter) ErrorCounter->AddHint(Format(Tr(SPageFileOverwritten), {name}));

  std::string folder = settings->OutputFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  // The error_code form does not throw; a folder that cannot be made is logged, yet the save is
  // still tried.
  std::filesystem::create_directories(folder, error);
  if ((error || !IsExistingDir(folder)) && ErrorCounter)
    ErrorCounter->AddError(Format(Tr(SFolderNotCreated), {folder}), kFolderNotCreatedCode, etCriticalError);

  bool saved = false;
  try {
    // A missing writer counts as a failed save, and so does one that throws, so each failure ends
    // as error 1001.
    saved = settings->Writer && settings->Writer->SaveBitmap(PageBitmap, name);
  } catch (const std::exception&) {
    saved = false;
  }
  if (!saved && ErrorCounter)
    ErrorCounter->AddError(Format(Tr(SPageFileNotSaved), {name}), kPageFileNotSavedCode, etCriticalError);
}

void TPrintWizardPictureEngine::RenderToBitmap(TRenderPageTemplateListItem& item, Ref<IBitmap32>& bitmap,
                                               const TRenderContext& context) {
  struct TModeScope {
    bool& Mode;
    bool Old;
    ~TModeScope() { Mode = Old; }
  } scope{BitmapMode, std::exchange(BitmapMode, true)};
  BeginPage(item);
  // The caller's bitmap takes PageBitmap after BeginPage and before RenderPage draws.
  bitmap = PageBitmap;
  RenderPage(item, bitmap, context);
}

std::string FormatPageFileNumber(std::int32_t pageNumber) {
  std::string number = std::to_string(pageNumber);
  while (number.size() <= 4) number.insert(number.begin(), '0');
  return number;
}

std::string MakePageFileName(const TPrintWizardPictureEngineProperties& settings, std::int32_t pageNumber) {
  // Folder "/tmp/out", prefix "Bild", page 3 and a PNG writer give "/tmp/out/Bild00003.png".
  std::string name = AppendPathDelimiter(settings.OutputFolder) + settings.FilePrefix + FormatPageFileNumber(pageNumber);
  if (settings.Writer) {
    const std::string extension = settings.Writer->GetDefaultExtension();
    // Appended, not put in place of an extension: a prefix with a dot would otherwise lose the page
    // number, and every page would go to one file.
    if (!extension.empty()) name += "." + extension;
  }
  return name;
}

}  // namespace ost
