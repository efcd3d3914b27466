// Watermarks: pictures laid over a running show at a corner of the output, for a time span, with a
// fixed transparency and optional fades. TWatermark describes one; TWatermarkProperties, a property
// set of the document, holds the show's watermarks, answers for their files and stores them.
// BuildWatermarkChapters turns every enabled watermark into a picture object on track 1 of a chapter
// that wraps the whole show, which is how a player shows them.
//
// Stored form of one watermark: one sub-chunk holding Boolean enabled, int32 start, byte start mode,
// int32 duration, wide string file name, Boolean until end, byte corner, Single horizontal margin,
// vertical margin, width, height, transparency, then int32 extension, Boolean fade in, Boolean fade
// out (older writers end after the transparency; those three then keep their defaults). The fade
// times are not stored. The set writes, after the data of TProperties, one sub-chunk holding the
// watermarks-on byte, an int32 count and that many watermarks.
//
// Threads: the thread that owns the show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/FileReferencesInt.h"
#include "persistence/PluginStreaming.h"
#include "persistence/Properties.h"
#include "platform/Interface.h"

namespace ost {

class TSlideShow;
class TSlideShowBase;
class TSlideShowObject;
class TSlideShowObjectList;

// Corners of the output.
enum : std::uint8_t { kCornerTopLeft = 0, kCornerTopRight = 1, kCornerBottomLeft = 2, kCornerBottomRight = 3 };

class IWatermark : public IInterface {
  OST_INTERFACE(IInterface, "{58399A29-0B81-45CD-B677-2CC06A322C74}")
  virtual std::string GetFileName() = 0;
  virtual void SetFileName(const std::string& value) = 0;
  virtual std::int32_t GetDuration() = 0;
  virtual void SetDuration(std::int32_t value) = 0;
  virtual std::int32_t GetStart() = 0;
  virtual void SetStart(std::int32_t value) = 0;
  virtual bool GetUntilEnd() = 0;
  virtual void SetUntilEnd(bool value) = 0;
  virtual std::uint8_t GetCorner() = 0;
  virtual void SetCorner(std::uint8_t value) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool value) = 0;
  virtual float GetVerticalMargin() = 0;
  virtual void SetVerticalMargin(float value) = 0;
  virtual float GetHorizontalMargin() = 0;
  virtual void SetHorizontalMargin(float value) = 0;
  virtual float GetTransparency() = 0;
  virtual void SetTransparency(float value) = 0;
  virtual std::int32_t GetFadeInTime() = 0;
  virtual void SetFadeInTime(std::int32_t value) = 0;
  virtual std::int32_t GetFadeOutTime() = 0;
  virtual void SetFadeOutTime(std::int32_t value) = 0;
  virtual float GetWidth() = 0;
  virtual void SetWidth(float value) = 0;
  virtual float GetHeight() = 0;
  virtual void SetHeight(float value) = 0;
  // 0 and 2: the start counts from the show's start; any other value: back from its end.
  virtual std::uint8_t GetStartMode() = 0;
  virtual void SetStartMode(std::uint8_t value) = 0;
  virtual std::int32_t GetExtension() = 0;
  virtual void SetExtension(std::int32_t value) = 0;
  virtual bool GetFadeIn() = 0;
  virtual void SetFadeIn(bool value) = 0;
  virtual bool GetFadeOut() = 0;
  virtual void SetFadeOut(bool value) = 0;
};

// One watermark: plain values, no notification.
class TWatermark : public Implements<TInterfacedObject, IWatermark, IZirpStreamable> {
  OST_CLASS(TWatermark, TInterfacedObject)

 public:
  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& value) override { FileName = value; }
  std::int32_t GetDuration() override { return Duration; }
  void SetDuration(std::int32_t value) override { Duration = value; }
  std::int32_t GetStart() override { return Start; }
  void SetStart(std::int32_t value) override { Start = value; }
  bool GetUntilEnd() override { return UntilEnd; }
  void SetUntilEnd(bool value) override { UntilEnd = value; }
  std::uint8_t GetCorner() override { return Corner; }
  void SetCorner(std::uint8_t value) override { Corner = value; }
  bool GetEnabled() override { return Enabled; }
  void SetEnabled(bool value) override { Enabled = value; }
  float GetVerticalMargin() override { return VerticalMargin; }
  void SetVerticalMargin(float value) override { VerticalMargin = value; }
  float GetHorizontalMargin() override { return HorizontalMargin; }
  void SetHorizontalMargin(float value) override { HorizontalMargin = value; }
  float GetTransparency() override { return Transparency; }
  void SetTransparency(float value) override { Transparency = value; }
  std::int32_t GetFadeInTime() override { return FadeInTime; }
  void SetFadeInTime(std::int32_t value) override { FadeInTime = value; }
  std::int32_t GetFadeOutTime() override { return FadeOutTime; }
  void SetFadeOutTime(std::int32_t value) override { FadeOutTime = value; }
  float GetWidth() override { return Width; }
  void SetWidth(float value) override { Width = value; }
  float GetHeight() override { return Height; }
  void SetHeight(float value) override { Height = value; }
  std::uint8_t GetStartMode() override { return StartMode; }
  void SetStartMode(std::uint8_t value) override { StartMode = value; }
  std::int32_t GetExtension() override { return Extension; }
  void SetExtension(std::int32_t value) override { Extension = value; }
  bool GetFadeIn() override { return FadeIn; }
  void SetFadeIn(bool value) override { FadeIn = value; }
  bool GetFadeOut() override { return FadeOut; }
  void SetFadeOut(bool value) override { FadeOut = value; }

  // The layout of the header's opening block; any exception answers False.
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;

  std::int32_t Start = 0;
  std::int32_t Duration = 10000;
  std::uint8_t StartMode = 0;
  std::int32_t Extension = 0;
  std::string FileName;
  bool UntilEnd = false;
  std::uint8_t Corner = kCornerTopRight;
  bool Enabled = true;
  float HorizontalMargin = 0.05f;
  float VerticalMargin = 0.05f;
  float Width = 0.15f;
  float Height = 0.15f;
  float Transparency = 0.2f;
  std::int32_t FadeInTime = 1000;
  std::int32_t FadeOutTime = 1000;
  bool FadeIn = true;
  bool FadeOut = true;
};

// The show's watermarks. The file names are resolved through the show the set belongs to.
class TWatermarkProperties : public Implements<TProperties, IFileReferences> {
  OST_CLASS(TWatermarkProperties, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override;
  // Reads into a fresh list; the set is unchanged when reading fails.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // ---- IFileReferences
  // The first watermark's file, resolved through the show ("" without watermarks).
  std::string GetFileName() override;
  // Every watermark shows Name.
  void SetFileName(const std::string& name) override;
  // The resolved name of every watermark with a file (the stored one without a show).
  Ref<IStringList> GetFileNames() override;
  // Every watermark whose stored name, or whose name resolved through the show, is Old gets New;
  // the others keep theirs.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  // All stored names, empty ones included.
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override;
  // Appends a default watermark showing Name.
  void AddFileName(const std::string& name) override;
  std::int32_t GetFileCount() override { return -1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  int GetCount() const { return static_cast<int>(watermarks_.size()); }
  TWatermark* Item(int index) const { return watermarks_.at(static_cast<std::size_t>(index)).get(); }
  // Appends a default watermark showing FileName and answers it.
  TWatermark* Add(const std::string& fileName = {});
  void Clear() { watermarks_.clear(); }

  // The player shows watermarks only while this is set.
  bool WatermarksOn = false;
  // The show the names resolve through (not counted: the show owns the set).
  TSlideShowBase* Show = nullptr;

 private:
  std::string Resolved(const std::string& name);

  std::vector<Ref<TWatermark>> watermarks_;
};

// The picture object of one watermark in a show lasting ShowDuration ms: offset, duration, corner
// rectangle and opacity keys; nullptr when no picture class is registered. The caller owns it.
TSlideShowObject* CreateWatermarkObject(TWatermark& watermark, std::int32_t showDuration);

// Moves every object of the show's root list into a new chapter titled "Watermark", appends the
// chapter to the root list and answers the chapter's child list.
TSlideShowObjectList* WrapShowInChapter(TSlideShow& show);

// Wraps the show once per enabled watermark and puts that watermark's picture on track 1 of the new
// chapter. List is the show's root list, or after the first wrap the first chapter's child list.
void BuildWatermarkChapters(TSlideShow& show, TSlideShowObjectList*& list);

}  // namespace ost
