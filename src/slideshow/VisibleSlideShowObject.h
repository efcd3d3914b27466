// The layers between the playable object and the object kinds that draw something.
//
// TVisibleSlideShowObject paints into the player's output: it keeps the screen rectangles it changed
// (the player repaints them and clears the list), offers preparing its image and painting into a
// foreign bitmap, and carries the stay-visible flag (stored after the playable data as one sub-chunk
// holding one byte; documents below version 1024 have it only above version 773).
// TPreviewEditorSlideShowObject owns a layout-designer editor made on the first request.
//
// Threads: the thread that owns the show; the player calls the painting operations there.
#pragma once

#include <memory>

#include "editing/VisualDesignHelperBase.h"
#include "imaging/Bitmap32Int.h"
#include "imaging/RectTools.h"
#include "slideshow/PlayableSlideShowObject.h"

namespace ost {

// Documents up to this version keep the default stay-visible flag in the old layout.
inline constexpr std::int32_t kVersionWithoutStayVisible = 773;

class IVisible : public ISlideShowObject {
  OST_INTERFACE(ISlideShowObject, "{82715B8F-3BE1-4E73-A42E-000000000170}")
  // The rectangles changed since the player last cleared them; nullptr when none were ever added.
  virtual TRectList* GetUpdateRects() = 0;
  virtual bool PaintTo(const Ref<IBitmap32>& target) = 0;
  virtual bool PrepareBitmap(const Ref<IBitmap32>& target) = 0;
  virtual void Unprepare() = 0;
  virtual void InvalidateLayoutFor(const Ref<IBitmap32>& target) = 0;
  virtual bool IsPrepared() = 0;
  virtual void InvalidateLayout() = 0;
  virtual bool NeedsBackground(std::int32_t width, std::int32_t height) = 0;
  virtual void SetStayVisible(bool value) = 0;
  virtual bool GetStayVisible() = 0;
};

class TVisibleSlideShowObject : public Implements<TPlayableSlideShowObject, IVisible> {
  OST_CLASS(TVisibleSlideShowObject, TPlayableSlideShowObject)

 public:
  OST_SLIDESHOW_OBJECT_OPERATIONS

  void AssignSettings(TSlideShowObject* source) override;
  // The playable bits and bit 2 (visible).
  std::uint32_t GetCapabilities() override { return TPlayableSlideShowObject::GetCapabilities() | 2; }
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

  virtual void ClearUpdateRects();
  // Adds Rect to an empty list; otherwise widens the first rectangle to cover Rect as well.
  virtual void UnionUpdateRect(const TRect& rect);
  virtual void AddUpdateRect(const TRect& rect);
  virtual void AddUpdateRects(std::unique_ptr<TRectList> list);
  TRectList* GetUpdateRects() override { return updateRects_.get(); }
  // Nothing drawn in the base.
  bool PaintTo(const Ref<IBitmap32>&) override { return false; }
  bool PrepareBitmap(const Ref<IBitmap32>&) override { return true; }
  // Drops the prepared image: Reset in the base.
  void Unprepare() override { Reset(); }
  void InvalidateLayout() override {}
  void InvalidateLayoutFor(const Ref<IBitmap32>&) override {}
  bool IsPrepared() override { return true; }
  bool NeedsBackground(std::int32_t, std::int32_t) override { return false; }
  // Stores without notification.
  void SetStayVisible(bool value) override { stayVisible_ = value; }
  bool GetStayVisible() override { return stayVisible_; }

 private:
  std::unique_ptr<TRectList> updateRects_;
  bool stayVisible_ = true;
};

class IHasPreviewEditor : public IInterface {
  OST_INTERFACE(IInterface, "{D91EEA95-F903-4CE5-9E29-02520B90A829}")
  // The editor, made and attached on the first call; nil when the class makes none.
  virtual Ref<IVisualDesignHelper> GetPreviewEditor() = 0;
  virtual void ClosePreviewEditor() = 0;
};

class TPreviewEditorSlideShowObject : public Implements<TVisibleSlideShowObject, IHasPreviewEditor> {
  OST_CLASS(TPreviewEditorSlideShowObject, TVisibleSlideShowObject)

 public:
  void BeforeDestruction() override;

  // The class's editor; nullptr in the base. The caller owns it.
  virtual TVisualDesignHelperBase* CreatePreviewEditor() { return nullptr; }
  // Makes this object the editor's edited object.
  virtual void AttachPreviewEditor(TVisualDesignHelperBase* editor);
  virtual void FreePreviewEditor();
  void ClosePreviewEditor() override;
  Ref<IVisualDesignHelper> GetPreviewEditor() override;
  TVisualDesignHelperBase* PreviewEditor() const { return editor_.get(); }
  // Also tells an existing editor that no render result is available.
  void Reset() override;

 private:
  TOwned<TVisualDesignHelperBase> editor_;
};

}  // namespace ost
