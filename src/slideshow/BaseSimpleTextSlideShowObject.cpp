/*
 * Turns a text string with font, colour and placement settings into a slide-show object that is
 * laid out for one target size and then drawn each frame. PrepareText scales the vector text to
 * the target, expands program variables, measures the block and keeps its size in textBounds_.
 * CalcTextRect positions that size by placement_, and PaintToBitmap and PlayFrame draw into the
 * rectangle it returns. prepared_ becomes true only at the end of a successful PrepareText and is
 * cleared by Reset, Unprepare and recreating the text. A process-wide glyph-source factory,
 * guarded by a mutex, feeds each vector text as it is created.
 */
#include "slideshow/BaseSimpleTextSlideShowObject.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "framework/ProgramVariables.h"
#include "framework/ServiceLookup.h"
#include "framework/TaskDescriptorPlugin.h"
#include "imaging/Bitmap32Imp.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/InterfaceList.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/Benchmark.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PluginTask.h"
#include "slideshow/SlideShowPropertiesInt.h"
#include "slideshow/TextSlideShowObjectProperties.h"

namespace ost {

namespace {

// The mutex guards the factory in both setter and getter. The function-local static is built on
// first use.
std::mutex glyphFactoryLock;
TGlyphSourceFactory& GlyphFactory() {
  static TGlyphSourceFactory factory;
  return factory;
}

// kTextLayoutCost is the figure handed to the benchmark estimate for the layout step, which is
// step 1.
constexpr std::int32_t kTextLayoutCost = 200;
constexpr std::int32_t kStepTextLayout = 1;

}  // namespace

// The hook is reported before the lock, with whether the factory is non-empty. Setting an empty
// factory makes the getter fall back to the default source.
void SetTextGlyphSourceFactory(TGlyphSourceFactory factory) {
  ReportHookSet(kTextGlyphSourceFactoryHook, static_cast<bool>(factory));
  std::lock_guard<std::mutex> guard(glyphFactoryLock);
  GlyphFactory() = std::move(factory);
}

// Returns a copy made under the lock, so callers can keep it after another thread replaces the
// factory.
TGlyphSourceFactory GetTextGlyphSourceFactory() {
  std::lock_guard<std::mutex> guard(glyphFactoryLock);
  return GlyphFactory() ? GlyphFactory() : DefaultGlyphSourceFactory();
}

// The vector text must exist before textProperty_ is made, since the property is given this object
// as its editable text.
TBaseSimpleTextSlideShowObject::TBaseSimpleTextSlideShowObject() {
  RecreateVectorText();
  textProperty_ = Make<TSlideShowTextProperty>(static_cast<IEditableText*>(this));
}

TBaseSimpleTextSlideShowObject::~TBaseSimpleTextSlideShowObject() = default;

// The text property is released before the base teardown runs.
void TBaseSimpleTextSlideShowObject::BeforeDestruction() {
  textProperty_ = nullptr;
  Implements::BeforeDestruction();
}

// Only texts created from now on use the current factory. A new text has no layout, so prepared_
// is cleared and PrepareText must run again.
void TBaseSimpleTextSlideShowObject::RecreateVectorText() {
  vectorText_ = std::make_unique<TVectorTextExt>(GetTextGlyphSourceFactory());
  TFont& font = vectorText_->GetFont();
  font.Name = "Arial";
  font.SetSize(26);
  font.Style = fsBold;
  vectorText_->FillColor = 0xFFFFFFFF;
  vectorText_->OutlineColor = 0xFF000000;
  vectorText_->SetDrawStyle(dsFillAndOutline);
  vectorText_->SetAlignment(vaLeft);
  vectorText_->Antialiased = true;
  prepared_ = false;
}

// ---- format

void TBaseSimpleTextSlideShowObject::SetAlignment(std::uint8_t value) {
  // Only alignment invalidates the layout here; the colour and draw-style setters just notify.
  vectorText_->SetAlignment(value);
  vectorText_->InvalidateLayout();
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetOutlineColor(TColor32 value) {
  vectorText_->OutlineColor = value;
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetTextColor(TColor32 value) {
  vectorText_->FillColor = value;
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetDrawStyle(std::uint8_t value) {
  vectorText_->SetDrawStyle(value);
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetFontStyle(TFontStyles value) {
  // The style, size and name setters skip both work and notification when nothing changes, while
  // SetFont always notifies.
  if (vectorText_->GetFont().Style == value) return;
  TFont font = vectorText_->GetFont();
  font.Style = value;
  vectorText_->SetFont(font);
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetFontSize(std::int32_t value) {
  if (vectorText_->GetFont().Size() == value) return;
  vectorText_->SetFontSize(value);
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetFontName(const std::string& name) {
  if (vectorText_->GetFont().Name == name) return;
  vectorText_->SetFontName(name);
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetFont(const TFont& font) {
  vectorText_->SetFont(font);
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetPlacement(std::uint8_t value) {
  if (placement_ == value) return;
  placement_ = value;
  NotifyChanged(kChangeText, this);
}

void TBaseSimpleTextSlideShowObject::SetWideText(const std::string& text) {
  if (text_ == text) return;
  text_ = text;
  NotifyChanged(kChangeEffectAndText, this);
}

std::string TBaseSimpleTextSlideShowObject::GetName() {
  return text_.empty() ? TSlideShowObject::GetName() : text_;
}

// ---- layout

float TBaseSimpleTextSlideShowObject::GetScaleFactor(std::int32_t width, std::int32_t height) {
  // The larger of the two ratios to the reference size wins, and is then converted from reference
  // DPI to screen pixels per inch. Example: a target twice the reference width and 1.5 times its
  // height uses 2.
  const float scale = std::max(static_cast<float>(width) / kTextReferenceWidth,
                               static_cast<float>(height) / kTextReferenceHeight);
  return scale * kTextReferenceDpi / kTextScreenPixelsPerInch;
}

std::int32_t TBaseSimpleTextSlideShowObject::GetScaledFontHeight(std::int32_t width, std::int32_t height) {
  return static_cast<std::int32_t>(
      Round(static_cast<double>(vectorText_->GetFont().Height()) * GetScaleFactor(width, height)));
}

TSlideShowObject* TBaseSimpleTextSlideShowObject::GetBitmapDependency() {
  return FindDependencyByClass(TBaseBitmapSlideShowObject::StaticClass());
}

// An all-zero bounds means the text has not been measured yet, and the unmeasured rectangles are
// used. The measured height is Bottom minus Top of the bounds.
TFloatRect TBaseSimpleTextSlideShowObject::CalcTextRect(const TRect& area, const TFloatRect& bounds) {
  const float w = static_cast<float>(area.Right - area.Left);
  const float h = static_cast<float>(area.Bottom - area.Top);
  const bool measured = !(bounds == TFloatRect{});
  const float textHeight = bounds.Bottom - bounds.Top;
  switch (placement_) {
    case kPlacementWhole:
      return {0, 0, w, h};
    case kPlacementCentred:
      if (!measured) return {0, 0, w, h};
      // Example: h = 720 and textHeight = 100 give a top of 310 here, and a top of 620 for the
      // bottom placement.
      return {0, (h - textHeight) / 2, w, h};
    case kPlacementBottom:
      if (!measured) return {0, h, w, h};
      return {0, h - textHeight, w, h};
    case kPlacementBelowPicture: {
      // Only a moving picture knows where it stands; with any other dependency the text keeps the
      // area.
      TFloatRect r{0, 0, w, h};
      auto* bitmap = dynamic_cast<TBaseExtBitmapSlideShowObject*>(GetBitmapDependency());
      if (!bitmap) return r;
      TRect p = bitmap->CalcDisplayRect(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
      // An empty display rectangle falls back to the whole area, so the text then starts at the
      // area's bottom edge.
      if (p.Right <= p.Left || p.Bottom <= p.Top) p = {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
      r = {static_cast<float>(p.Left), static_cast<float>(p.Bottom), static_cast<float>(p.Right), h};
      if (!measured) return r;
      // Text that would run past the area's bottom is pushed up by the overflow. Example: h = 720,
      // picture bottom 680, textHeight 100 gives a bottom of 780, so top 620 and bottom 720.
      r.Bottom = r.Top + textHeight;
      if (r.Bottom > h) {
        r.Top -= r.Bottom - h;
        r.Bottom = h;
      }
      return r;
    }
    default: {
      TDoubleRect f = GetFreePlacementRect();
      // A free rectangle with zero width and height becomes the whole area. Fractions are scaled
      // to pixels and rounded, so a left of 0.25 on a width of 1280 gives 320.
      if (f.Right - f.Left == 0 && f.Bottom - f.Top == 0) f = {0, 0, 1, 1};
      auto map = [](double fraction, float size) { return static_cast<float>(Round(size * fraction)); };
      return {map(f.Left, w), map(f.Top, h), map(f.Right, w), map(f.Bottom, h)};
    }
  }
}

// The object's own interface goes first, then the show's if there is one.
Ref<IInterfaceList> TBaseSimpleTextSlideShowObject::GetVariableContext() {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  list->Add(Ref<IInterface>(ObjectInterface()));
  if (TSlideShowBase* show = GetSlideShow()) {
    if (IInterface* intf = show->ObjectInterface()) list->Add(Ref<IInterface>(intf));
  }
  return list;
}

std::string TBaseSimpleTextSlideShowObject::GetExpandedText() {
  // Variables are expanded only when a program-variables service is found; otherwise the raw text
  // is used.
  const bool hasVariables = FindProgramVariables() != nullptr;
  return hasVariables ? ExpandObjectText(text_, GetVariableContext()) : text_;
}

// prepared_ is cleared first, so any early return leaves the object unprepared. The emptiness test
// is on the raw text, after the expanded text has been set. Layout runs with no fixed wrap width
// into the unmeasured rectangle, and a null bitmap with true only measures.
bool TBaseSimpleTextSlideShowObject::PrepareText(std::int32_t width, std::int32_t height) {
  prepared_ = false;
  AttachMotionPath();
  vectorText_->SetScale(GetScaleFactor(width, height));
  vectorText_->SetText(GetExpandedText());
  if (text_.empty()) return false;
  vectorText_->InvalidateLayout();
  vectorText_->FixedWrapWidth = 0;
  const TFloatRect r = CalcTextRect({0, 0, width, height}, TFloatRect{});
  vectorText_->DrawToRect(r, nullptr, true);
  const TFloatRect& b = vectorText_->GetBounds();
  // The bounds are rounded outward, then shifted to start at 0,0. Example: 2.3, -1.6, 150.2, 40.1
  // becomes 2, -2, 151, 41 and then 0, 0, 149, 43.
  textBounds_ = {std::floor(b.Left), std::floor(b.Top), std::ceil(b.Right), std::ceil(b.Bottom)};
  // The block is measured from its own corner. An outline reaching left of or above the pen moves
  // the corner as well, so the block's size always includes it.
  textBounds_.Right -= textBounds_.Left;
  textBounds_.Left = 0;
  textBounds_.Bottom -= textBounds_.Top;
  textBounds_.Top = 0;
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  if (properties) {
    // The resampler comes from the show. Character bitmaps are built ahead of time only when the
    // quality preset is non-zero.
    vectorText_->ResamplerIndex = properties->GetMotionResampler();
    if (properties->GetQualityPreset() != 0) vectorText_->BuildCharBitmaps();
  }
  prepared_ = true;
  return true;
}

void TBaseSimpleTextSlideShowObject::SetWrapWidthFor(const TDoubleRect& f) {
  // Example: a free rectangle 0.5 wide wraps at half the reference width.
  vectorText_->FixedWrapWidth = static_cast<float>((f.Right - f.Left) * kTextReferenceWidth);
}

// ---- playback

void TBaseSimpleTextSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  Implements::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  // The layout step is planned when requested, or when all levels are requested and the list is
  // still below step 1.
  if (level == kStepTextLayout || (level == kInitAllLevels && list->GetLevel() < kStepTextLayout)) {
    const std::int32_t cost =
        GetGlobalBenchmark().EstimateTime(kBenchTextLayout, TIntegerBenchmarkValue::Create(0), kTextLayoutCost);
    list->Add({kStepTextLayout, kStepTextLayout, cost});
  }
}

bool TBaseSimpleTextSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player,
                                                    std::int32_t step) {
  // Other steps go to the base. The layout time is measured and added to the benchmark under
  // kBenchTextLayout, which feeds later estimates; a failed layout records nothing.
  if (step != kStepTextLayout) return Implements::InitializeStep(target, player, step);
  TStopWatch watch;
  if (!PrepareText(target ? target->GetWidth() : 0, target ? target->GetHeight() : 0)) return false;
  BenchmarkValuePtr value = TIntegerBenchmarkValue::Create(0);
  value->SetTime(watch.Stop());
  GetGlobalBenchmark().AddValue(kBenchTextLayout, std::move(value));
  return true;
}

bool TBaseSimpleTextSlideShowObject::PrepareBitmap(const Ref<IBitmap32>& target) {
  const bool prepared = PrepareText(target ? target->GetWidth() : 0, target ? target->GetHeight() : 0);
  // The preview editor, if any, is told whether the layout succeeded.
  if (TVisualDesignHelperBase* editor = PreviewEditor()) editor->SetRenderResult(prepared);
  return prepared;
}

bool TBaseSimpleTextSlideShowObject::IsPrepared() { return prepared_; }

// Without a TBitmap32 nothing is drawn, yet the call succeeds. The combine mode is set to merge or
// blend for this draw and left at blend afterwards.
bool TBaseSimpleTextSlideShowObject::PaintToBitmap(const Ref<IBitmap32>& target, bool merge) {
  TBitmap32* bitmap = GetTBitmap32(target);
  if (!bitmap) return true;
  bitmap->SetCombineMode(merge ? cmMerge : cmBlend);
  // Free placement wraps at its rectangle's width; every other placement wraps at the full
  // reference width.
  SetWrapWidthFor(placement_ == kPlacementFree ? GetFreePlacementRect() : TDoubleRect{0, 0, 1, 1});
  vectorText_->DrawToRect(CalcTextRect(bitmap->BoundsRect(), textBounds_), bitmap, false);
  bitmap->SetCombineMode(cmBlend);
  return true;
}

std::int32_t TBaseSimpleTextSlideShowObject::LocalTime(std::int32_t playerTime) {
  // A negative start time counts as 0. The difference is taken in 64 bits and clamped to the
  // 32-bit range, so a very early player time cannot overflow.
  const std::int32_t start = std::max(GetShowStartTime(), 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{playerTime} - start, INT32_MIN, INT32_MAX));
}

TFloatRect TBaseSimpleTextSlideShowObject::PlayRect(TBitmap32& backBuffer, std::int32_t) {
  return CalcTextRect(backBuffer.BoundsRect(), textBounds_);
}

std::vector<std::string> TBaseSimpleTextSlideShowObject::GetFrameTexts() {
  // The text as last set on the vector text, with variables expanded; empty text gives no frame
  // texts.
  std::string text = VectorText().GetText();
  if (text.empty()) return {};
  return {std::move(text)};
}

std::int32_t TBaseSimpleTextSlideShowObject::PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer,
                                                       std::int32_t playerTime, bool finalCall) {
  // The back buffer is redrawn each frame, and the update rects are replaced by the area drawn. On
  // the final call the text also goes to the front buffer when it is to stay visible. The time
  // left to the duration is returned and turns negative once it has passed.
  SetPlayState(kPlayPlaying);
  const std::int32_t t = LocalTime(playerTime);
  const TFloatRect r = PlayRect(backBuffer, t);
  ClearUpdateRects();
  AddUpdateRects(vectorText_->DrawToRect(r, &backBuffer, false));
  if (finalCall && frontBuffer && GetStayVisible()) vectorText_->DrawToRect(r, frontBuffer, false);
  const std::int64_t left = std::int64_t{GetDuration()} - t;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX));
}

void TBaseSimpleTextSlideShowObject::Reset() {
  Implements::Reset();
  // Reset and Unprepare both drop the character bitmaps and clear prepared_. Both layout
  // invalidations go through Unprepare.
  vectorText_->ClearChars();
  prepared_ = false;
}

void TBaseSimpleTextSlideShowObject::Unprepare() {
  Implements::Unprepare();
  vectorText_->ClearChars();
  prepared_ = false;
}

void TBaseSimpleTextSlideShowObject::InvalidateLayout() {
  Implements::InvalidateLayout();
  Unprepare();
}

void TBaseSimpleTextSlideShowObject::InvalidateLayoutFor(const Ref<IBitmap32>& target) {
  Implements::InvalidateLayoutFor(target);
  Unprepare();
}

// ---- property pages and attributes

bool TBaseSimpleTextSlideShowObject::SupportsProperty(const TGUID& pageGUID) {
  return Implements::SupportsProperty(pageGUID) || pageGUID == kTextPropertyPage;
}

Ref<IGUIDList> TBaseSimpleTextSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = Implements::GetSupportedProperties();
  list->Add(kTextPropertyPage);
  list->Add(kTextEntryTask);
  return list;
}

std::string TBaseSimpleTextSlideShowObject::GetPageFrameClassName(const TGUID& page) {
  return page == kTextPropertyPage ? kTextPropertyFrame : Implements::GetPageFrameClassName(page);
}

void TBaseSimpleTextSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  // A null list is created here, and the text property is placed before the base sources.
  if (!list) list = Make<TIBaseMultiPropEditorSrcList>();
  if (pageGUID == kTextPropertyPage || pageGUID == kCommonPropertyPage) AddMultiPropEditorSource(list, textProperty_);
  Implements::AddPropertySources(pageGUID, list);
}

namespace {

// Kind 2 of the text-entry task: the first registered task plug-in of its own that serves the task
// describes it.
bool GetTextEntryTaskInfo(TPropertyInfoRecord& info) {
  // Needs both the interface factory and the object-plugins service. The search stops at the first
  // matching standalone plug-in: if its descriptor or info fails, the result is false without
  // trying the others. On success only the caption is put in info.
  if (!InterfaceFactoryAssigned() || !FindService<IObjectPlugins>()) return false;
  TOwned<TPlugins> plugins(CollectObjectPlugins(TTaskDescriptorPlugin::StaticClass()));
  for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
    auto* plugin = dynamic_cast<TTaskDescriptorPlugin*>(plugins->GetItem(i)->GetInstance());
    if (!plugin || !IsStandaloneTask(*plugin) || plugin->GetTaskGUID() != kTextEntryTask) continue;
    const Ref<ITaskDescriptor> descriptor = plugin->CreateTaskDescriptor();
    const Ref<ITaskDescriptorInfo> details = descriptor ? descriptor.As<ITaskDescriptorInfo>() : nullptr;
    if (!details) return false;
    info.Size = kMinTaskInfoSize;
    TTaskInfoRecord record;
    record.Size = kMinTaskInfoSize;
    if (!details->GetInfo(TGUID{}, 2, &record)) return false;
    info.Text = kTextEntryTaskCaption;
    return true;
  }
  return false;
}

}  // namespace

bool TBaseSimpleTextSlideShowObject::GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) {
  if (kind == 1) {
    // A kind 1 request must give a record size of at least 20 before the text page GUID is
    // written.
    if (info.Size < 20) return false;
    info.Guid = kTextPropertyPage;
    return true;
  }
  if (kind == 2 && page == kTextEntryTask) return GetTextEntryTaskInfo(info);
  if (kind == 3 && page == kTextEntryTask) {
    info.Size = 46;
    return true;
  }
  // Other kinds and pages go straight to TPreviewEditorSlideShowObject.
  return TPreviewEditorSlideShowObject::GetPropertyInfo(page, kind, info);
}

std::uint8_t TBaseSimpleTextSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                                          std::int32_t& valueType) {
  const std::uint8_t status = Implements::GetAttribute(kind, buffer, bufferSize, valueType);
  // Only when the base call returned 0 for kind 2 and the text is non-empty, bit 0x10 is set in
  // the first two bytes of the buffer. memcpy avoids relying on the buffer's alignment.
  if (status == 0 && kind == 2 && !text_.empty()) {
    std::uint16_t value;
    std::memcpy(&value, buffer, 2);
    value |= 0x10;
    std::memcpy(buffer, &value, 2);
  }
  return status;
}

// ---- copying and streaming

void TBaseSimpleTextSlideShowObject::AssignSettings(TSlideShowObject* source) {
  // Copying goes through the setters, so each changed value sends its own notification.
  Implements::AssignSettings(source);
  auto* text = dynamic_cast<TBaseSimpleTextSlideShowObject*>(source);
  if (!text || text == this) return;
  SetWideText(text->text_);
  SetFont(text->GetFont());
  SetTextColor(text->GetTextColor());
  SetOutlineColor(text->GetOutlineColor());
  SetDrawStyle(text->GetDrawStyle());
  SetAlignment(text->GetAlignment());
  SetAntialiased(text->GetAntialiased());
  SetPlacement(text->placement_);
  SetPositionRect(text->GetPositionRect());
}

// Field order: text, font, fill colour, outline colour, draw style, alignment, antialiasing,
// placement, then the position rectangle as four doubles. ReadFields reads them back in the same
// order.
void TBaseSimpleTextSlideShowObject::WriteFields(IZirpStream& stream) {
  stream.WriteWideString(text_);
  const TFont& font = vectorText_->GetFont();
  WriteFontToZirpStream(stream, TFontRecord{font.Name, font.Size(), font.Color, font.Style});
  stream.WriteInteger(static_cast<std::int32_t>(vectorText_->FillColor));
  stream.WriteInteger(static_cast<std::int32_t>(vectorText_->OutlineColor));
  stream.WriteByte(vectorText_->GetDrawStyle());
  stream.WriteByte(vectorText_->GetAlignment());
  stream.WriteByte(vectorText_->Antialiased ? 1 : 0);
  stream.WriteByte(placement_);
  const TDoubleRect r = GetPositionRect();
  for (double v : {r.Left, r.Top, r.Right, r.Bottom}) stream.WriteDouble(v);
}

// wideText picks the string reader. The font is changed only when a record is present, and an
// out-of-range size throws; the callers catch it and return false. Any other read error also
// arrives as an exception, so this itself always returns true.
bool TBaseSimpleTextSlideShowObject::ReadFields(IZirpStream& stream, bool wideText) {
  text_ = wideText ? stream.ReadWideString() : stream.ReadString();
  std::optional<TFontRecord> record;
  ReadFontFromZirpStream(stream, record);
  if (record) {
    // A size no text is drawn at is a damaged record (and would overflow the font's metrics).
    if (record->Size < 1 || record->Size > kMaxTextFontSize) throw EZirpError(zeReadError);
    TFont font = vectorText_->GetFont();
    font.Name = record->Name;
    font.SetSize(record->Size);
    font.Color = record->Color;
    font.Style = record->Style;
    SetFont(font);
  }
  SetTextColor(static_cast<TColor32>(stream.ReadInteger()));
  SetOutlineColor(static_cast<TColor32>(stream.ReadInteger()));
  SetDrawStyle(stream.ReadByte());
  SetAlignment(stream.ReadByte());
  SetAntialiased(stream.ReadByte() != 0);
  SetPlacement(stream.ReadByte());
  TDoubleRect r;
  r.Left = stream.ReadDouble();
  r.Top = stream.ReadDouble();
  r.Right = stream.ReadDouble();
  r.Bottom = stream.ReadDouble();
  SetPositionRect(r);
  return true;
}

bool TBaseSimpleTextSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!Implements::WriteToStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    WriteFields(stream);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseSimpleTextSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!Implements::ReadFromStream(stream, header)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    // New streams keep the fields in one subchunk and always store wide text.
    return ReadFields(stream, true);
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseSimpleTextSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!Implements::ReadFromOldStream(stream)) return false;
  try {
    // Old streams have no subchunk of their own, and the text is wide only above
    // kVersionTextAsString.
    return ReadFields(stream, stream.GetFormatVersion() > kVersionTextAsString);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ost
