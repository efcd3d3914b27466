/*
 * Adapts the layout designer to the text object. The content rectangle comes from the object's own
 * text placement. Grip visibility and rotation depend on whether the characters run along the
 * motion path (modes 1 and 3). Every override first checks Object, which the object sets and
 * clears; without it the methods fall back to the base or do nothing. NotifyChange turns point
 * edits, and a path that starts to move, into a significant layout change before the base sees it.
 */
#include "slideshow/TextPreviewEditor.h"

#include <cmath>

#include "imaging/Bitmap32Int.h"
#include "slideshow/TextSlideShowObject.h"

namespace ost {

namespace {

// Whether the characters run along the path (path modes 1 and 3), as the text's motion path says.
bool CharactersOnPath(TTextSlideShowObject* object) {
  // A null object, or one without ITextMotionPath, counts as mode 0, so the block moves as one
  // piece.
  const Ref<ITextMotionPath> motion = object ? QueryAs<ITextMotionPath>(object) : nullptr;
  const std::uint8_t mode = motion ? motion->GetPathMode() : 0;
  return mode == 1 || mode == 3;
}

}  // namespace

void TTextPreviewEditor::GetContentRect(TVisualDesignView& view, TRect& rect) {
  if (!Object) return TMoveRectVisualDesignHelper::GetContentRect(view, rect);
  // The preview bitmap's size is used when there is one; otherwise the view's content rectangle
  // size is used.
  const std::int32_t width = view.Bitmap ? view.Bitmap->GetWidth() : view.ContentRect.Width();
  const std::int32_t height = view.Bitmap ? view.Bitmap->GetHeight() : view.ContentRect.Height();
  const TFloatRect r = Object->CalcTextRect({0, 0, width, height}, Object->GetTextBounds());
  // Rounds outward so the rectangle covers every partly covered pixel; for example, 10.2..50.7
  // becomes 10..51.
  rect = {static_cast<std::int32_t>(std::floor(r.Left)), static_cast<std::int32_t>(std::floor(r.Top)),
          static_cast<std::int32_t>(std::ceil(r.Right)), static_cast<std::int32_t>(std::ceil(r.Bottom))};
}

bool TTextPreviewEditor::IsPointSizeEditable(std::int32_t index) {
  return Object && Object->GetPlacement() == kPlacementFree && index == 0;
}

bool TTextPreviewEditor::SyncObjectDuration() {
  if (!Object) return false;
  TPositionTrack& path = Object->GetMotionPath();
  if (path.GetKeyCount() == 0) return false;
  const double last = path.GetKey(path.GetKeyCount() - 1)->GetTime();
  // Only lengthens the object: a duration of 5000 with a last key at 4200 returns false and
  // changes nothing.
  if (Object->GetDuration() >= last) return false;
  BeginEndUpdate([&] {
    Object->SetDuration(static_cast<std::int32_t>(Round(last)));
    Object->NotifyChanged(kChangeTiming, this);
  });
  return true;
}

void TTextPreviewEditor::HandleSinglePoint() {
  if (Object && Object->GetMotionPath().GetKeyCount() == 1) Object->ResetMotionPath();
}

void TTextPreviewEditor::AllowGrip(std::int32_t, const Ref<IGrip>& grip, bool& allow) {
  // Only the rotate grip is refused, and only in modes 1 and 3; in every other case allow keeps
  // the value the caller passed.
  if (grip && grip->GetGrip()->Kind == gkRotate && CharactersOnPath(Object)) allow = false;
}

void TTextPreviewEditor::UpdateGrip(std::int32_t index, const Ref<IGrip>& grip) {
  if (!grip) return;
  TGrip& g = *grip->GetGrip();
  if (g.Kind == gkMove) {
    g.Visible = true;
    return;
  }
  if (CharactersOnPath(Object)) {
    const std::int32_t last = Object->GetMotionPath().GetKeyCount() - 1;
    // With 4 keys, indices 0 and 3 stay visible and 1 and 2 are hidden; in modes 0 and 2 the
    // visibility the base set is left alone.
    g.Visible = index == 0 || index == last;
  }
}

void TTextPreviewEditor::NotifyChange(TVisualDesignChange& change) {
  if (Object) {
    bool layout = (change.Kind & vdcPoints) != 0;
    // A path with more than one key only plays with free placement; Unprepare makes the text be
    // prepared again for the new placement.
    if (Object->GetMotionPath().GetKeyCount() > 1 && Object->GetPlacement() != kPlacementFree) {
      Object->SetPlacement(kPlacementFree);
      Object->Unprepare();
      layout = true;
    }
    if (layout) {
      change.Kind |= vdcTextLayout;
      change.Significant = true;
    }
    // A new size changes the wrap, so the text's layout is dropped and computed again.
    if (change.Kind & vdcSize) Object->InvalidateTextLayout();
  }
  // The base always receives the change, including any flags added above.
  TMoveRectVisualDesignHelper::NotifyChange(change);
}

}  // namespace ost
