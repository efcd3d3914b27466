/*
 * Draws the composite in the layout designer and keeps its caption key out of reach unless the
 * caption is placed freely. Painting lets the base helper paint first, then adds the background
 * fill and the object's own image over it. Hit tests and grip updates both ask IsCaptionEditable,
 * so the caption's grips are neither shown nor caught otherwise. Object may be null; every method
 * then falls back to the base behaviour or does nothing.
 */
#include "slideshow/PicTextSoundPreviewEditor.h"

#include <utility>
#include <vector>

#include "imaging/Bitmap32Imp.h"
#include "slideshow/BitmapPreviewEditor.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"

namespace ost {

bool TPicTextSoundPreviewEditor::IsCaptionEditable() const {
  // A null Object counts as not editable, so HitTest hides the caption grips and UpdateGrip keeps
  // them invisible.
  return Object && Object->GetCaptionPlacement() == kPlacementFree;
}

void TPicTextSoundPreviewEditor::PaintBackground(TVisualDesignView& view) {
  TCantAddPointsMoveRectVisualDesignHelper::PaintBackground(view);
  // The fill runs after the base background and only when a content layer exists, so it covers
  // whatever the base drew there with the object's background colour.
  if (Object && Object->UsesPrescaledBitmap() && view.ContentLayer)
    view.ContentLayer->FillRectTS(0, 0, view.ContentLayer->GetWidth(), view.ContentLayer->GetHeight(),
                                  Object->GetBackgroundColor());
}

void TPicTextSoundPreviewEditor::PaintContent(TVisualDesignView& view) {
  TCantAddPointsMoveRectVisualDesignHelper::PaintContent(view);
  TBitmap32* target = view.ContentLayer ? GetTBitmap32(view.ContentLayer) : nullptr;
  // Nothing is painted when the content layer gives no 32-bit bitmap.
  if (Object && target) Object->PaintTo(*target, true, false);
}

bool TPicTextSoundPreviewEditor::SyncObjectDuration() {
  if (!Object || !path_ || path_->GetKeyCount() == 0) return false;
  const double first = path_->GetKey(0)->GetTime();
  // Only lengthens. With a first key at 4999.6 and a duration of 3000, the duration becomes 5000
  // and true is returned; with a duration of 6000 nothing changes and false is returned.
  if (Object->GetDuration() >= first) return false;
  // The new duration and its change notice go out inside one update bracket, with this editor as
  // the sender.
  BeginEndUpdate([&] {
    Object->SetDuration(static_cast<std::int32_t>(Round(first)));
    Object->NotifyChanged(2, this);
  });
  return true;
}

void TPicTextSoundPreviewEditor::HandleSinglePoint() {
  if (Object && path_ && path_->GetKeyCount() == 1) Object->ResetPosition();
}

std::int32_t TPicTextSoundPreviewEditor::HitTest(TVisualDesignView& view, std::int32_t x, std::int32_t y,
                                                 TDoublePoint& localPos, Ref<IGrip>& grip, std::uint8_t& kind) {
  // The base test runs unchanged when the caption may be edited or when the path has no caption
  // key yet, for example with a single item.
  if (IsCaptionEditable() || static_cast<std::int32_t>(items_.size()) <= kCaptionKey)
    return TCantAddPointsMoveRectVisualDesignHelper::HitTest(view, x, y, localPos, grip, kind);
  // The caption's grips are put out of the way for the test and back afterwards.
  std::vector<std::pair<TGrip*, bool>> hidden;
  for (const Ref<IGrip>& g : items_[kCaptionKey]->GetEditorItem()->Grips) {
    // Each grip's own visibility is kept, so a grip that was already hidden stays hidden after the
    // restore.
    hidden.emplace_back(g->GetGrip(), g->GetGrip()->Visible);
    g->GetGrip()->Visible = false;
  }
  const std::int32_t index = TCantAddPointsMoveRectVisualDesignHelper::HitTest(view, x, y, localPos, grip, kind);
  for (const auto& [g, visible] : hidden) g->Visible = visible;
  return index;
}

void TPicTextSoundPreviewEditor::UpdateGrip(std::int32_t index, const Ref<IGrip>& grip) {
  TCantAddPointsMoveRectVisualDesignHelper::UpdateGrip(index, grip);
  // This runs after the base update, which may have set Visible itself, so the caption key ends up
  // shown exactly as IsCaptionEditable says.
  if (grip && index == kCaptionKey) grip->GetGrip()->Visible = IsCaptionEditable();
}

}  // namespace ost
