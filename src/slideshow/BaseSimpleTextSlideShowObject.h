// TBaseSimpleTextSlideShowObject: the base of the slide-show objects that show a text. The text is
// drawn as vector text (glyph outlines filled antialiased) into the player's back buffer or any
// bitmap; the object owns the font and colour settings, places the text block in the target (its
// placement), lays the text out for the target's size with its text variables expanded, and stores
// its settings.
//
// Fonts and free rectangles are designed for a reference area of 1024 x 768 pixels at 96 dpi: a
// target of W x H pixels scales the text by max(W / 1024, H / 768).
//
// Record, after the visible object's data: one sub-chunk holding the text (wide string), the font
// record, fill colour and outline colour (int32), draw style, alignment, antialiasing and placement
// (bytes) and the position rectangle (four doubles Left, Top, Right, Bottom). Documents below
// version 1024 hold the same fields without the sub-chunk; up to version 777 the text is a string.
//
// Threads: the thread that owns the show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/VectorTextExt.h"
#include "persistence/PropertyInt.h"
#include "platform/HookId.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PlayerFrameInt.h"
#include "slideshow/TextSlideShowObjectInt.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

class TBaseExtBitmapSlideShowObject;

// The reference area texts are designed for.
inline constexpr std::int32_t kTextReferenceWidth = 1024;
inline constexpr std::int32_t kTextReferenceHeight = 768;
inline constexpr std::int32_t kTextReferenceDpi = 96;
// The screen's pixels per inch the scale divides by.
inline constexpr std::int32_t kTextScreenPixelsPerInch = 96;
// Documents above this version store the text as a wide string in the old layout.
inline constexpr std::int32_t kVersionTextAsString = 777;
// The largest font size in points a stored text may name.
inline constexpr std::int32_t kMaxTextFontSize = 1000;
// Benchmark key of the text layout step.
inline constexpr const char* kBenchTextLayout = "itxt";

// Makes the glyph source of every text object's vector text; nullptr restores FreeType. Tests set
// one font file for every text.
inline constexpr THookId kTextGlyphSourceFactoryHook{"SetTextGlyphSourceFactory"};
void SetTextGlyphSourceFactory(TGlyphSourceFactory factory);
TGlyphSourceFactory GetTextGlyphSourceFactory();

class TBaseSimpleTextSlideShowObject
    : public Implements<TPreviewEditorSlideShowObject, ITextFlags, ITextStyleFlags, ITextFormat,
                        ISlideShowTextAlignment, IDefaultText, ITextObject, IWideText, IStringText, IEditableText,
                        ITextPositionRect, IPlayerFrame, IFrameTexts> {
  OST_CLASS(TBaseSimpleTextSlideShowObject, TPreviewEditorSlideShowObject)

 public:
  // ITextObject's copies of the object operations; the name and hint are the text's.
  TSlideShowObject* GetObject() override { return this; }
  TSlideShowBase* GetSlideShow() override { return ::ost::TSlideShowObject::GetSlideShow(); }

  static std::string GetCaption() { return "Text"; }

  TBaseSimpleTextSlideShowObject();
  ~TBaseSimpleTextSlideShowObject() override;
  // Lets go of the text property before the object goes.
  void BeforeDestruction() override;

  // ---- flag sets (constants of the class)
  std::uint32_t GetAvailableFlags() override { return 0x0F; }
  void SetAvailableFlags(std::uint32_t) override {}
  std::uint32_t GetDefaultFlags() override { return 0x07; }
  void SetDefaultFlags(std::uint32_t) override {}
  std::uint32_t GetAvailableStyleFlags() override { return 0x03; }
  void SetAvailableStyleFlags(std::uint32_t) override {}
  std::uint32_t GetDefaultStyleFlags() override { return 0x0F; }
  void SetDefaultStyleFlags(std::uint32_t) override {}

  // ---- format: colour and draw-style setters always signal 0x1000; font setters and SetPlacement
  // only on a real change; SetAlignment always stores and invalidates the layout.
  void SetAlignment(std::uint8_t value) override;
  std::uint8_t GetAlignment() override { return vectorText_->GetAlignment(); }
  void SetOutlineColor(TColor32 value) override;
  TColor32 GetOutlineColor() override { return vectorText_->OutlineColor; }
  void SetTextColor(TColor32 value) override;
  TColor32 GetTextColor() override { return vectorText_->FillColor; }
  void SetDrawStyle(std::uint8_t value) override;
  std::uint8_t GetDrawStyle() override { return vectorText_->GetDrawStyle(); }
  void SetFontStyle(TFontStyles value) override;
  TFontStyles GetFontStyle() override { return vectorText_->GetFont().Style; }
  void SetFontSize(std::int32_t value) override;
  std::int32_t GetFontSize() override { return vectorText_->GetFont().Size(); }
  void SetFontName(const std::string& name) override;
  std::string GetFontName() override { return vectorText_->GetFont().Name; }
  void InvalidateTextLayout() override { vectorText_->InvalidateLayout(); }
  TFont& GetFont() override { return vectorText_->GetFont(); }
  // A copy of Font; signals 0x1000.
  void SetFont(const TFont& font);
  // Stored without a signal.
  void SetAntialiased(bool value) { vectorText_->Antialiased = value; }
  bool GetAntialiased() const { return vectorText_->Antialiased; }
  void SetPlacement(std::uint8_t value) override;
  std::uint8_t GetPlacement() override { return placement_; }

  // ---- text (variables not expanded)
  std::string GetWideText() override { return text_; }
  // Stores and signals 0x5000 when the text differs.
  void SetWideText(const std::string& text) override;
  std::string GetStringText() { return text_; }
  void SetStringText(const std::string& text) { SetWideText(text); }
  std::string GetText() override { return text_; }
  std::string GetTextString() override { return text_; }
  std::string GetDefaultText() override { return "Text"; }
  bool HasText() override { return !text_.empty(); }
  // The text, or the caption while it is empty.
  std::string GetName() override;
  std::string GetHint() override { return "Text: " + text_; }

  // ---- layout
  // max(Width / 1024, Height / 768) x 96 / the screen's pixels per inch.
  virtual float GetScaleFactor(std::int32_t width, std::int32_t height);
  virtual std::int32_t GetScaledFontHeight(std::int32_t width, std::int32_t height);
  // The text block area for the placement in Area, given the measured text bounds.
  virtual TFloatRect CalcTextRect(const TRect& area, const TFloatRect& textBounds);
  // The object itself and its slide show: where its text variables are looked up.
  virtual Ref<IInterfaceList> GetVariableContext();
  virtual void RecreateVectorText();
  // The text with its variables expanded in the object's context.
  std::string GetExpandedText();
  // Lays the text out for a Width x Height target; False for an empty text.
  bool PrepareText(std::int32_t width, std::int32_t height);
  // The object of the first dependency that is a bitmap object; nullptr without one.
  TSlideShowObject* GetBitmapDependency();
  const TFloatRect& GetTextBounds() const { return textBounds_; }
  TVectorTextExt& VectorText() const { return *vectorText_; }

  // Abstract operations of the subclasses.
  TDoubleRect GetPositionRect() override = 0;
  void SetPositionRect(const TDoubleRect& r) override = 0;
  virtual TDoubleRect GetFreePlacementRect() = 0;
  virtual void AttachMotionPath() = 0;

  // ---- playback
  std::int32_t GetMaxInitLevel() override { return 1; }
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t step) override;
  bool PrepareBitmap(const Ref<IBitmap32>& target) override;
  bool IsPrepared() override;
  bool PaintTo(const Ref<IBitmap32>& target) override { return PaintToBitmap(target, false); }
  // Draws the text once into Target, merging or blending; always True.
  virtual bool PaintToBitmap(const Ref<IBitmap32>& target, bool merge);
  // IPlayerFrame: draws the text into the back buffer at the player's time (and once more into the
  // front buffer on the final call of an object that stays visible); the milliseconds until the object
  // ends, -1 when it needs every frame.
  std::int32_t PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                         bool finalCall) override;
  // IFrameTexts: the text as last laid out; none while it is empty.
  std::vector<std::string> GetFrameTexts() override;
  void Reset() override;
  void Unprepare() override;
  void InvalidateLayout() override;
  void InvalidateLayoutFor(const Ref<IBitmap32>& target) override;
  bool NeedsBackground(std::int32_t, std::int32_t) override { return true; }

  // ---- property pages and attributes
  bool SupportsProperty(const TGUID& pageGUID) override;
  Ref<IGUIDList> GetSupportedProperties() override;
  // The text frame for the text page, else the inherited.
  std::string GetPageFrameClassName(const TGUID& page) override;
  // The text property for the text page and for all pages, then the inherited sources.
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  // Kind 1: the text page (a record of at least 20 bytes). Kind 2 for the text-entry task: the
  // caption "Text eingeben" when a registered task plug-in of its own serves that task and its
  // descriptor gives the task's information (Size becomes 36). Kind 3 for the task: Size 46.
  bool GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) override;
  // The text as property pages and multi-object editing see it.
  Ref<IProperty> GetTextProperty() const { return textProperty_; }
  // Kind 2 adds bit 0x10 while the text is not empty.
  std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                            std::int32_t& valueType) override;

  void AssignSettings(TSlideShowObject* source) override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

 protected:
  // The text block's rectangle in the back buffer for the current frame.
  virtual TFloatRect PlayRect(TBitmap32& backBuffer, std::int32_t time);
  // The object's local time at the player's time.
  std::int32_t LocalTime(std::int32_t playerTime);
  // Sets the wrap-width override from a rectangle of target fractions.
  void SetWrapWidthFor(const TDoubleRect& fractions);

 private:
  bool ReadFields(IZirpStream& stream, bool wideText);
  void WriteFields(IZirpStream& stream);

  std::string text_ = "Text";
  std::uint8_t placement_ = kPlacementFree;
  std::unique_ptr<TVectorTextExt> vectorText_;
  Ref<IProperty> textProperty_;
  TFloatRect textBounds_{};
  bool prepared_ = false;
};

// The text property page and the text-entry task.
inline constexpr TGUID kTextPropertyPage{"{57523B85-3AAD-4D40-BB9D-9EAA655537C5}"};
// The frame class of the text page.
inline constexpr const char* kTextPropertyFrame = "TTextSlideShowObjectPropertyFrame";
inline constexpr TGUID kTextEntryTask{"{500574ED-9C5C-4FB3-8C73-FA9A69C50620}"};
// The caption of the text-entry task.
inline constexpr const char* kTextEntryTaskCaption = "Text eingeben";

}  // namespace ost
