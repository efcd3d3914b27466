// The picture engine: renders pages at a width and height given in a length unit and a resolution,
// and either hands one page back as a bitmap (RenderToBitmap: the wallpaper changer's render, at the
// work area's size in pixels) or writes pages as numbered picture files through a picture-file
// writer (`pwttool render --pages`). Both draw a page as every calendar page is drawn
// (pages/CalendarPageRender.h), so the wallpaper is the page pwttool render draws at that size. Its
// settings object holds size, unit, resolution, output folder, file prefix and writer.
//
// Default page: 21.0 x 29.7 cm at 300 dpi (2480 x 3508 pixels), or in the US locale 8.5 x 11 inches
// (2550 x 3300 pixels).
//
// Threads: settings and engine are used by one thread at a time (the wallpaper thread while it runs).
#pragma once

#include <cstdint>
#include <string>

#include "framework/MeasurementUnits.h"
#include "imaging/Bitmap32Int.h"
#include "pages/PrintWizardRenderEngine.h"

namespace ost {

inline constexpr const char* SDefaultFilePrefix = "Bild";
inline constexpr const char* SPageFileOverwritten = "Die Datei \"%s\" existiert bereits, sie wird überschrieben.";
inline constexpr const char* SFolderNotCreated = "Das Verzeichnis \"%s\" kann nicht erstellt werden.";
inline constexpr const char* SPageFileNotSaved = "Die Datei \"%s\" kann nicht gespeichert werden.";
inline constexpr std::int32_t kFolderNotCreatedCode = 202;
inline constexpr std::int32_t kPageFileNotSavedCode = 1001;

// Saves a page bitmap as a picture file of its format. A writer class is found by its name when
// settings are read; its own settings travel in a sub-chunk (none in the base).
class TPictureFileWriter : public TObject {
  OST_CLASS(TPictureFileWriter, TObject)

 public:
  // The extension of the writer's files without the dot; empty: the name is left as it is.
  virtual std::string GetDefaultExtension() const { return {}; }
  virtual bool SaveBitmap(const Ref<IBitmap32>& bitmap, const std::string& fileName) = 0;
  virtual bool SaveToZirpStream(IZirpStream&) { return true; }
  virtual bool LoadFromZirpStream(IZirpStream&) { return true; }
  // A new writer of the same class with the same settings; nil when the class cannot be made.
  TOwned<TPictureFileWriter> Clone() const;
};

// Writes page bitmaps as PNG files (through a temporary file beside each, renamed when complete).
// Its files take the extension "png"; a failed save leaves why in LastError.
class TPngPictureFileWriter : public TPictureFileWriter {
  OST_CLASS(TPngPictureFileWriter, TPictureFileWriter)

 public:
  std::string GetDefaultExtension() const override { return "png"; }
  bool SaveBitmap(const Ref<IBitmap32>& bitmap, const std::string& fileName) override;

  std::string LastError;
};

// Stream form after the inherited data: one sub-chunk holding OutputFolder and FilePrefix (strings),
// Width and Height (f64), Unit (u8), Resolution (f64), then a sub-chunk for the writer: empty without
// one, else its class name (string) and a sub-chunk with the writer's own data. A class name that is
// not registered leaves the writer nil.
class TPrintWizardPictureEngineProperties : public TRenderEngineProperties {
  OST_CLASS(TPrintWizardPictureEngineProperties, TRenderEngineProperties)

 public:
  TPrintWizardPictureEngineProperties();

  std::string GetEditorFrameClassNames() const override { return "TPictureRenderEnginePropertyEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  virtual void FreeWriter() { Writer.reset(); }
  // The old writer goes; the new one is a copy of Source (nil: none).
  virtual void SetWriter(const TPictureFileWriter* source);
  // Unit 4: Width / Height rounded; otherwise converted to pixels at Resolution, rounded.
  virtual std::int64_t GetPixelWidth() const;
  virtual std::int64_t GetPixelHeight() const;
  // OutputFolder, FilePrefix and Writer are all set.
  virtual bool IsValid() const;

  std::string OutputFolder;
  std::string FilePrefix = SDefaultFilePrefix;
  double Width = 21.0;
  double Height = 29.7;
  TMeasurementUnit Unit = muCentimeters;
  double Resolution = 300;
  TOwned<TPictureFileWriter> Writer;
};

// The render engine with the page size of its settings (a TPrintWizardPictureEngineProperties set
// through SetProperties). It either hands one page back as a bitmap (RenderToBitmap) or, after each
// page of a job, writes it as a numbered picture file; file problems go to the error counter (a hint
// for an overwritten file, critical errors 202 and 1001) and the job goes on.
class TPrintWizardPictureEngine : public TPrintWizardRenderEngine {
  OST_CLASS(TPrintWizardPictureEngine, TPrintWizardRenderEngine)

 public:
  // The settings' resolution (96 without settings).
  double GetResolution() override;
  // (0, 0, pixel width, pixel height) of the settings; empty without settings.
  void GetPageRect(TRect& rect) override;
  // Unless BitmapMode, SavePage.
  void PageRendered() override;
  virtual void SavePage();
  virtual void GetFileName(std::string& name);
  // The page rendered for Context into a new bitmap of the page size; no file is written.
  virtual void RenderToBitmap(TRenderPageTemplateListItem& item, Ref<IBitmap32>& bitmap,
                              const TRenderContext& context);
  void RenderToBitmap(TRenderPageTemplateListItem& item, Ref<IBitmap32>& bitmap) {
    RenderToBitmap(item, bitmap, TRenderContext{});
  }

  TPrintWizardPictureEngineProperties* PictureSettings() const;

  bool BitmapMode = false;
};

// The page file number: PageNumber in decimal, zeros in front up to five digits ("00001", "123456").
std::string FormatPageFileNumber(std::int32_t pageNumber);
// OutputFolder with a trailing "/" + FilePrefix + the page file number, followed by "." and the
// writer's default extension when it names one.
std::string MakePageFileName(const TPrintWizardPictureEngineProperties& settings, std::int32_t pageNumber);

}  // namespace ost
