/*
 * A collage that flattens its child list into one bitmap and then plays it as a single visible
 * picture through the inherited machinery. CreateItems makes the children's list on demand, and
 * each change to that list sets every child's offset back to 0. The merged bitmap is built either
 * in the staged step kInitStepMerge, sized for the largest rectangle on the position track, or in
 * PrepareBitmap, sized to the target. Once Bitmap() is set, both paths leave it as it is. The
 * title follows the inherited record as a chunk of its own.
 */
#include "slideshow/MergeSlideShowObject.h"

#include <algorithm>
#include <vector>

#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Text.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/Resamplers.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowProperties.h"

namespace ost {

// Effect mode is also switched off after each assignment and each read, so the collage never stays
// in effect mode.
TMergeSlideShowObject::TMergeSlideShowObject() { SetEffectMode(false); }

void TMergeSlideShowObject::BeforeDestruction() {
  items_.reset();
  Implements::BeforeDestruction();
}

std::string TMergeSlideShowObject::GetName() {
  return title_.empty() ? TSlideShowObject::GetName() : title_;
}

TSlideShowObjectList* TMergeSlideShowObject::CreateItems() {
  if (!items_) {
    items_.reset(New<TSlideShowObjectList>(this, true));
    // OnChange is hooked once, when the list is made, so ItemsChanged runs after each later change
    // to it.
    items_->OnChange = TNotifyEvent::Of<&TMergeSlideShowObject::ItemsChanged>(this);
  }
  return items_.get();
}

void TMergeSlideShowObject::ResetChildOffset(int index) {
  if (!items_ || index < 0 || index >= items_->GetCount()) return;
  const Ref<IPlayable> playable = QueryAs<IPlayable>(items_->Item(index));
  // Every child is placed at the collage's start; the offset is written only when it is not
  // already 0.
  if (playable && playable->GetOffset() != 0) playable->SetOffset(0);
}

void TMergeSlideShowObject::ItemsChanged(TObject*) {
  for (int i = 0; items_ && i < items_->GetCount(); ++i) ResetChildOffset(i);
}

void TMergeSlideShowObject::SetTitle(const std::string& text) {
  std::string title;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At the last character compare looks at a one-character substring and fails, so "a\r\nb"
    // becomes "a b" while a lone CR or LF stays.
    if (text.compare(i, 2, "\r\n") == 0) {
      title += ' ';
      ++i;
    } else {
      title += text[i];
    }
  }
  title_ = std::move(title);
}

std::uint32_t TMergeSlideShowObject::GetCapabilities() {
  return TVisibleSlideShowObject::GetCapabilities() | 0x20 | 0x400 | 0x800 | 0x1000 | 0x80000;
}

void TMergeSlideShowObject::SetDuration(std::int32_t value) {
  Implements::SetDuration(value);
  // Each child that has IDuration gets the collage's duration, so none of them ends before it.
  for (int i = 0; items_ && i < items_->GetCount(); ++i)
    if (const Ref<IDuration> child = QueryAs<IDuration>(items_->Item(i))) child->SetDuration(value);
}

void TMergeSlideShowObject::AssignSettings(TSlideShowObject* source) {
  if (source == this) return;
  Implements::AssignSettings(source);
  // The list is dropped even when Source is not a collage, which leaves the collage with no
  // children; from a collage, the list is filled through Assign from the source's list.
  items_.reset();
  if (auto* collage = dynamic_cast<TMergeSlideShowObject*>(source)) {
    title_ = collage->title_;
    if (collage->items_) CreateItems()->Assign(collage->items_.get());
  }
  SetEffectMode(false);
}

// ---- preparation

void TMergeSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  if (!items_) {
    // Without children nothing needs preparing: the init list is emptied, and the inherited steps
    // are not added.
    if (TSlideShowObjectInitializationList* list = GetInitList()) list->Clear();
    return;
  }
  Implements::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  // The merge step is added when that level is asked for, or when all levels are asked for and the
  // list's level is still below it.
  if (level == kInitStepMerge || (level == kInitAllLevels && list->GetLevel() < kInitStepMerge))
    list->Add({kInitStepMerge, kInitStepMerge, 1000});
}

namespace {

// Every enabled child in the order it is painted: depth first through child collections, but not
// into nested collages, which merge their own children.
void CollectPainted(TSlideShowObjectList* list, std::vector<TSlideShowObject*>& out) {
  for (int i = 0; list && i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Item(i);
    // A disabled child is skipped, and so is everything beneath it.
    if (!obj->GetEnabled()) continue;
    if (const Ref<IObjectParts> parts = QueryAs<IObjectParts>(obj)) {
      // An object with parts adds its non-null parts in their own order instead of itself.
      for (std::int32_t p = 0; p < parts->GetPartCount(); ++p)
        if (TSlideShowObject* part = parts->GetPart(p)) out.push_back(part);
      continue;
    }
    const Ref<ICollection> collection = QueryAs<ICollection>(obj);
    // A collection is flattened recursively unless it is also a collage; a collage child is added
    // as one item when it is visible.
    if (collection && !QueryAs<ICollage>(obj)) {
      CollectPainted(collection->GetItems(), out);
      continue;
    }
    if (QueryAs<IVisible>(obj)) out.push_back(obj);
  }
}

// Every enabled child reports its staged initialization as done.
bool AllInitialized(TSlideShowObjectList* list) {
  for (int i = 0; list && i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Item(i);
    if (!obj->GetEnabled()) continue;
    auto* playable = dynamic_cast<TPlayableSlideShowObject*>(obj);
    // A child that is not playable counts as initialized. Unlike CollectPainted, this walk also
    // goes down into nested collages.
    if (playable && !playable->IsInitialized()) return false;
    const Ref<ICollection> collection = QueryAs<ICollection>(obj);
    if (collection && !AllInitialized(collection->GetItems())) return false;
  }
  return true;
}

// Paints Obj at time 0 into Target with full opacity, merging its alpha with what lies below.
void PaintChild(TSlideShowObject* obj, const Ref<IBitmap32>& target) {
  TBitmap32* bitmap = GetTBitmap32(target);
  if (!bitmap) return;
  // The picture-text-sound composite's prepared bitmap holds its caption beside the picture: painted
  // as a plain picture, the caption would be squeezed into the picture's place. It draws the picture
  // there and lays the caption out for the collage itself.
  if (auto* composite = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(obj)) {
    composite->PaintTo(*bitmap, true, true);
    return;
  }
  if (auto* picture = dynamic_cast<TBaseBitmapSlideShowObject*>(obj)) {
    // The picture is painted at time 0 across the bitmap's whole bounds, at opacity 255.
    picture->PaintAtTime(*bitmap, bitmap->BoundsRect(), 0, true, true, 255);
    return;
  }
  if (const Ref<IVisible> visible = QueryAs<IVisible>(obj)) visible->PaintTo(target);
}

}  // namespace

void TMergeSlideShowObject::MergeChildren(const Ref<IBitmap32>& merged, TObject* player, bool staged) {
  std::vector<TSlideShowObject*> children;
  CollectPainted(items_.get(), children);
  for (TSlideShowObject* child : children) {
    auto* playable = dynamic_cast<TPlayableSlideShowObject*>(child);
    const Ref<IVisible> visible = QueryAs<IVisible>(child);
    if (!visible) continue;
    // In staged mode only playable children paint: each one is initialized at once on the merged
    // bitmap, painted, then reset.
    if (staged) {
      if (!playable) continue;
      playable->InitializeNow(merged, player);
      PaintChild(child, merged);
      playable->Reset();
    } else {
      // Only children that are not yet prepared get prepared here, but every child is unprepared
      // afterwards, including those that were prepared before.
      if (!visible->IsPrepared()) visible->PrepareBitmap(merged);
      PaintChild(child, merged);
      visible->Unprepare();
    }
  }
}

namespace {

// A new counted bitmap of W x H cleared as the collage's background asks.
Ref<IBitmap32> NewMergedBitmap(std::int32_t w, std::int32_t h, bool prescaled, TColor32 background, bool blend) {
  Ref<TBitmap32Imp> merged = Make<TBitmap32Imp>();
  // A size of zero or less becomes 1, so the bitmap is never empty.
  merged->SetSize(std::max(w, 1), std::max(h, 1));
  if (prescaled) {
    merged->Clear(background);
    // A prescaled bitmap is filled with the background and stays opaque only when no blend is
    // asked for and the background's alpha byte is 0xFF; otherwise the bitmap is transparent and
    // blends.
    merged->SetDrawMode(blend || (background >> 24) != 0xFF ? dmBlend : dmOpaque);
  } else {
    merged->Clear(0);
    merged->SetDrawMode(dmBlend);
  }
  return Ref<IBitmap32>(static_cast<IBitmap32*>(merged.get()));
}

}  // namespace

bool TMergeSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t level) {
  const bool inherited = Implements::InitializeStep(target, player, level);
  if (level != kInitStepMerge) return inherited;
  // An existing merged bitmap ends the step, so the merge is built only once.
  if (Bitmap()) return true;
  std::int32_t w = target ? target->GetWidth() : 0, h = target ? target->GetHeight() : 0;
  const TRect output{0, 0, w, h};
  TPositionTrack& path = PositionTrack();
  if (path.GetKeyCount() > 1) {
    // The largest size the collage is shown at: the key rectangle of the widest and of the
    // tallest moment, whichever covers more.
    double wTime = 0, hTime = 0;
    path.GetComponentMax(3, wTime);
    path.GetComponentMax(4, hTime);
    const TDoubleRect a = path.GetValueAt(wTime)->GetBoundsRect(), b = path.GetValueAt(hTime)->GetBoundsRect();
    const double areaA = (a.Right - a.Left) * (a.Bottom - a.Top), areaB = (b.Right - b.Left) * (b.Bottom - b.Top);
    // The larger area wins, and a tie keeps a. The rectangles are scaled by the output size: with
    // a = 0.8 × 0.5 (area 0.4) and b = 0.6 × 0.9 (area 0.54), b wins, and a 1000 × 600 output
    // gives w = 600 and h = 540.
    const TDoubleRect& r = areaA >= areaB ? a : b;
    w = static_cast<std::int32_t>(Round((r.Right - r.Left) * w));
    h = static_cast<std::int32_t>(Round((r.Bottom - r.Top) * h));
  }
  std::int32_t requiredW = w, requiredH = h;
  TRect part;
  // With a track of one key or none, w and h stay at the target's size. CalcRequiredSize runs only
  // for a positive size; otherwise NewMergedBitmap raises the size to 1.
  if (w > 0 && h > 0) CalcRequiredSize(output, w, h, requiredW, requiredH, part);
  TSlideShowBase* show = TSlideShowObject::GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  // Only TSlideShowProperties limits the size; any other properties object leaves it as computed.
  if (const auto* limits = dynamic_cast<const TSlideShowProperties*>(properties.get()))
    limits->LimitPictureSize(output.Right, output.Bottom, requiredW, requiredH);
  Ref<IBitmap32> merged =
      NewMergedBitmap(requiredW, requiredH, UsesPrescaledBitmap(), GetBackgroundColor(), false);
  if (properties) SetBitmap32ResamplerIndex(*GetTBitmap32(merged), properties->GetDrawResampler());
  // The staged merge runs only while AllInitialized finds an enabled child that has not been
  // initialized.
  if (items_ && !AllInitialized(items_.get())) MergeChildren(merged, player, true);
  auto bitmap = std::make_unique<TBitmap32>();
  // The pixels are taken over through Assign into a TBitmap32 that the object then owns through
  // SetBitmap; the counted bitmap is released at the end of the scope.
  bitmap->Assign(*GetTBitmap32(merged));
  SetBitmap(std::move(bitmap));
  return true;
}

bool TMergeSlideShowObject::PrepareBitmap(const Ref<IBitmap32>& target) {
  if (!Bitmap() && items_ && target) {
    Ref<IBitmap32> merged = NewMergedBitmap(target->GetWidth(), target->GetHeight(), UsesPrescaledBitmap(),
                                            GetBackgroundColor(), GetEffectiveBlendMode() == 1);
    MergeChildren(merged, nullptr, false);
    auto bitmap = std::make_unique<TBitmap32>();
    bitmap->Assign(*GetTBitmap32(merged));
    SetBitmap(std::move(bitmap));
  }
  // The answer comes from the load state, whether or not a merge happened in this call.
  return GetLoadState() == kLoadStateOk;
}

std::int32_t TMergeSlideShowObject::PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                                              bool finalCall) {
  // Without children nothing is drawn, and the collage answers with its duration.
  if (!items_) return GetDuration();
  return Implements::PlayFrame(backBuffer, frontBuffer, playerTime, finalCall);
}

std::vector<std::string> TMergeSlideShowObject::GetFrameTexts() {
  std::vector<std::string> texts;
  // Texts come only once the merged bitmap exists and loaded correctly; each enabled child adds
  // its texts in list order.
  if (!items_ || !Bitmap() || GetLoadState() != kLoadStateOk) return texts;
  for (int i = 0; i < items_->GetCount(); ++i) {
    TSlideShowObject* child = items_->Item(i);
    if (!child->GetEnabled()) continue;
    if (const Ref<IFrameTexts> inner = QueryAs<IFrameTexts>(child))
      for (std::string& text : inner->GetFrameTexts()) texts.push_back(std::move(text));
  }
  return texts;
}

void TMergeSlideShowObject::PaintPlaceholderRect(TBitmap32& target, const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  // The inside is filled opaque black, and a one-pixel white frame is drawn around it.
  target.FillRectS(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, 0xFF000000);
  target.FrameRectS(r, 0xFFFFFFFF);
  TRect box{r.Left + 10, r.Top, r.Right - 10, r.Bottom};
  // There is a 10-pixel margin on each side, so a rectangle 20 pixels wide or narrower gets no
  // text.
  if (box.Right <= box.Left) return;
  constexpr std::uint32_t kFlags = kDTCenter | kDTWordBreak;
  const TFont font;
  try {
    const TSize size = MeasureText(font, kEmptyText, kFlags, box.Right - box.Left);
    // Centres the text vertically: a 100-pixel-high rectangle with 20-pixel-high text shifts the
    // box down by 40.
    const std::int32_t shift = ((r.Bottom - r.Top) - size.cy) / 2;
    box.Top += shift;
    box.Bottom += shift;
    constexpr int kOutline[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    // The text is drawn in black at the eight neighbouring offsets, then in white on top, which
    // gives it a one-pixel outline.
    for (const auto& [dx, dy] : kOutline)
      DrawTextOnBitmap32(target, font, {box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy}, kEmptyText,
                         0xFF000000, kFlags);
    DrawTextOnBitmap32(target, font, box, kEmptyText, 0xFFFFFFFF, kFlags);
  } catch (const Exception&) {
    // Without a usable font the box stays without its text; painting never fails for it.
  }
}

// ---- streams

namespace {

constexpr std::int32_t kOldVersionWithTitle = 772;

}  // namespace

bool TMergeSlideShowObject::WriteToStream(IZirpStream& stream) {
  // The title chunk is written only when the inherited record was written successfully.
  return Implements::WriteToStream(stream) && WriteTitleChunk(stream, title_);
}

bool TMergeSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  bool result = Implements::ReadFromStream(stream, header);
  // The title is read only after a successful inherited read, while effect mode is switched off in
  // either case.
  if (result) result = ReadTitleChunk(stream, title_);
  SetEffectMode(false);
  return result;
}

bool TMergeSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  bool result = Implements::ReadFromOldStream(stream);
  // Old documents carry the title only above version 772. A failure inside its chunk makes the
  // answer false, but the inherited data already read stays.
  if (result && stream.GetFormatVersion() > kOldVersionWithTitle) {
    try {
      TReadSubChunkScope chunk(stream);
      title_ = stream.ReadString();
    } catch (const std::exception&) {
      result = false;
    }
  }
  SetEffectMode(false);
  return result;
}

// ---- registration

void RegisterMergeSlideShowObject() { RegisterSlideShowObjectClass(TMergeSlideShowObject::StaticClass()); }

void UnregisterMergeSlideShowObject() { UnregisterSlideShowObjectClass(TMergeSlideShowObject::StaticClass()); }

}  // namespace ost
