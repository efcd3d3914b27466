/*
 * Keeps the screen rectangles a visible object changed, stores its stay-visible flag as a one-byte
 * sub-chunk after the playable data, and makes a preview editor on the first request. Each read
 * and write handles the playable part first, so the flag chunk always follows it in the stream.
 */
#include "slideshow/VisibleSlideShowObject.h"

#include <algorithm>

#include "persistence/PluginStreaming.h"

namespace ost {

void TVisibleSlideShowObject::AssignSettings(TSlideShowObject* source) {
  TPlayableSlideShowObject::AssignSettings(source);
  // Only a visible source carries the flag; a source of another kind leaves this object's flag as
  // it was.
  if (auto* visible = dynamic_cast<TVisibleSlideShowObject*>(source)) stayVisible_ = visible->stayVisible_;
}

void TVisibleSlideShowObject::ClearUpdateRects() {
  if (updateRects_) updateRects_->Clear();
}

void TVisibleSlideShowObject::UnionUpdateRect(const TRect& rect) {
  // With no list, or an empty one, there is nothing to widen, so Rect becomes the first rectangle.
  if (!updateRects_ || updateRects_->Count() == 0) {
    AddUpdateRect(rect);
    return;
  }
  // Only rectangle 0 grows: (0,0,10,10) widened by (5,5,20,8) gives (0,0,20,10). Any later
  // rectangles stay as they are.
  const TRect first = updateRects_->GetRect(0);
  updateRects_->SetRect(0, TRect{std::min(first.Left, rect.Left), std::min(first.Top, rect.Top),
                                 std::max(first.Right, rect.Right), std::max(first.Bottom, rect.Bottom)});
}

void TVisibleSlideShowObject::AddUpdateRect(const TRect& rect) {
  if (!updateRects_) updateRects_ = std::make_unique<TRectList>();
  updateRects_->Add(rect);
}

void TVisibleSlideShowObject::AddUpdateRects(std::unique_ptr<TRectList> list) {
  if (!updateRects_) updateRects_ = std::make_unique<TRectList>();
  updateRects_->AddList(list.get());
}

bool TVisibleSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!TPlayableSlideShowObject::WriteToStream(stream)) return false;
  try {
    // Closing the sub-chunk before returning lets readers stop at its end.
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(stayVisible_ ? 1 : 0);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

bool ReadStayVisible(IZirpStream& stream, bool& value) {
  try {
    TReadSubChunkScope chunk(stream);
    // An empty sub-chunk leaves Value unchanged, so the default flag survives.
    if (!stream.EndOfSubChunk()) value = stream.ReadByte() != 0;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool TVisibleSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!TPlayableSlideShowObject::ReadFromStream(stream, header)) return false;
  return ReadStayVisible(stream, stayVisible_);
}

bool TVisibleSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!TPlayableSlideShowObject::ReadFromOldStream(stream)) return false;
  // Old-layout documents up to this version have no flag chunk, so reading it would consume other
  // data.
  if (stream.GetFormatVersion() <= kVersionWithoutStayVisible) return true;
  return ReadStayVisible(stream, stayVisible_);
}

// ---- TPreviewEditorSlideShowObject

void TPreviewEditorSlideShowObject::BeforeDestruction() {
  FreePreviewEditor();
  TVisibleSlideShowObject::BeforeDestruction();
}

void TPreviewEditorSlideShowObject::AttachPreviewEditor(TVisualDesignHelperBase* editor) {
  if (editor) editor->SetEditedObject(static_cast<IVisible*>(this));
}

void TPreviewEditorSlideShowObject::FreePreviewEditor() { editor_ = nullptr; }

void TPreviewEditorSlideShowObject::ClosePreviewEditor() {
  if (editor_) FreePreviewEditor();
}

Ref<IVisualDesignHelper> TPreviewEditorSlideShowObject::GetPreviewEditor() {
  if (!editor_) {
    TVisualDesignHelperBase* editor = CreatePreviewEditor();
    // Nothing is cached here, so the next call asks CreatePreviewEditor again.
    if (!editor) return nullptr;
    editor_ = TOwned<TVisualDesignHelperBase>(editor);
    AttachPreviewEditor(editor);
  }
  return Ref<IVisualDesignHelper>(static_cast<IVisualDesignHelper*>(editor_.get()));
}

void TPreviewEditorSlideShowObject::Reset() {
  TVisibleSlideShowObject::Reset();
  // The reset drops any rendered image, so an existing editor must not keep using its old one.
  if (editor_) editor_->SetRenderResult(false);
}

}  // namespace ost
