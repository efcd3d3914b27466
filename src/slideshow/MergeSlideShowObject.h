// The collage ("Collage"): a picture made of its child objects. Every enabled visible child is
// painted at its own place into one merged bitmap, which the collage then shows like any extended
// picture (movement, pan and zoom, transparency, transition). The children start with the collage,
// each on its own track (track = index, offset 0), and last as long as it. A collage has no effects
// of its own; an empty one paints a black box with a white frame and a hint.
//
// Record, after the extended picture's data: one sub-chunk holding the title as a wide string.
// Documents below version 1024 store the title (above version 772 only) in a sub-chunk as a string.
// The children follow the record as the object list writes them.
//
// Threads: the thread that owns the show; the merged bitmap is built by one preparation at a time.
#pragma once

#include <cstdint>
#include <string>

#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/CollectionSlideShowObject.h"

namespace ost {

// The method-less mark of a collage.
class IMergeSlideShowObject : public IInterface {
  OST_INTERFACE(IInterface, "{80A05443-CCEB-47B2-989D-B9DF5836E397}")
};

// The staged step that builds the merged bitmap (level 3).
inline constexpr std::int32_t kInitStepMerge = 3;

class TMergeSlideShowObject
    : public Implements<TBaseExtBitmapSlideShowObject, ICollection, ICollage, IDefaultText, IDefaultWideText,
                        IWideText, IStringText, IMergeSlideShowObject, IFrameTexts> {
  OST_CLASS(TMergeSlideShowObject, TBaseExtBitmapSlideShowObject)

 public:
  static std::string GetCaption() { return "Collage"; }
  static std::string GetDescription() {
    return "Alle Unterobjekte einer Collage werden zu einem Bild verschmolzen. Verwenden Sie das Vorschaufenster "
           "um die Bilder innerhalb der Collage anzuordnen.";
  }
  static constexpr const char* kEmptyText =
      "Diese Collage ist leer. Fügen Sie Bilder hinzu, indem Sie diese in der Bilderliste auf die Collage ziehen. "
      "Alternativ können Sie die Bilder auch mit Hilfe der Toolbox, dem Plus-Symbol oder dem Menü \"Hinzufügen / "
      "Bilder\" neu einfügen.";

  TMergeSlideShowObject();
  // The children go before the collage they may ask about.
  void BeforeDestruction() override;

  TSlideShowObject* GetObject() override { return this; }
  TSlideShowBase* GetSlideShow() override { return TSlideShowObject::GetSlideShow(); }
  std::string GetHint() override { return TSlideShowObject::GetHint(); }
  // The title, or the inherited name while it is empty.
  std::string GetName() override;

  // ---- children
  TSlideShowObjectList* GetItems() override { return items_.get(); }
  // Makes the list (once); its changes set every child's offset to 0.
  TSlideShowObjectList* CreateItems() override;
  virtual void ResetChildOffset(int index);

  // ---- title; setters store without notification, a line break becomes a blank
  std::string GetDefaultText() override { return "Collagentitel"; }
  std::string GetDefaultWideText() override { return "Collagentitel"; }
  std::string GetText() override { return title_; }
  std::string GetTextString() override { return title_; }
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& text);

  // ---- object queries
  std::int32_t GetTypeIndex() override { return 5; }
  std::int32_t GetObjectKind() override { return 5; }
  std::uint32_t GetCapabilities() override;
  std::string GetPropertyFrameClassName() override { return "TMergeSlideShowObjectEditorFrame"; }
  // The merged picture may be transparent wherever no child covers it.
  bool IsTransparentFormat() override { return true; }

  // The inherited duration, then every child's.
  void SetDuration(std::int32_t value) override;
  // The settings; the own children are freed and, from a collage, its title and copies of its
  // children taken.
  void AssignSettings(TSlideShowObject* source) override;

  // ---- preparation
  // Without children nothing at all; else the inherited steps and the merge step.
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t level) override;
  // Merges the children for Target's size when no merged bitmap exists.
  bool PrepareBitmap(const Ref<IBitmap32>& target) override;
  bool IsPrepared() override { return Bitmap() != nullptr && GetLoadState() == kLoadStateOk; }
  // Without children the collage answers its duration and draws nothing.
  std::int32_t PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                         bool finalCall) override;
  // An empty collage: a black box framed in white with the hint, outlined, centred in it.
  void PaintPlaceholderRect(TBitmap32& target, const TRect& r) override;
  // IFrameTexts: the texts of the children merged into the picture shown; none while the collage
  // shows no merged picture.
  std::vector<std::string> GetFrameTexts() override;

  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

 private:
  void ItemsChanged(TObject* sender);
  // Paints every enabled child (depth first through child collections other than collages) into
  // Merged; Staged initializes each at once for the merged bitmap and resets it afterwards.
  void MergeChildren(const Ref<IBitmap32>& merged, TObject* player, bool staged);

  TOwned<TSlideShowObjectList> items_;
  std::string title_;
};

void RegisterMergeSlideShowObject();
void UnregisterMergeSlideShowObject();

}  // namespace ost
