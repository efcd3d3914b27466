// The older picture-text-sound composite ("Bild, Text, Sound"): one plain picture that carries a
// caption drawn with its own vector text into the picture's prepared bitmap, a sound file and a
// transition of its own. Documents made before the picture object hold it; it is known to the
// readers by its class name only (no plug-in offers it for new objects). For playing it expands
// into a play copy that draws its picture and caption (when it has a picture file), and one sound
// object when it has a sound file; the composite itself then draws nothing.
//
// Setting the first picture file attaches the file beside it with the same base name and the
// extension ".wav" as its sound, when that exists.
//
// Record, after the plain picture's data, three sub-chunks: (1) the transition's class name (empty
// for none) and its data; (2) caption (wide string), font, fill colour, outline colour (int32), draw
// style, alignment, antialiasing, placement (bytes), the free caption rectangle (four doubles) and
// the show-caption byte; (3) sound file (string), sound length (int32), duration from sound, fade
// background music (bytes), volume (int32), end mode (byte), fade time (int32). Documents below
// version 1024: sub-chunk (1) starts with an int32 that is 0 when no transition follows; up to
// version 777 the caption is a string; below version 770 there is no fade time.
//
// Threads: the thread that owns the show.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/VectorTextExt.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/TextSlideShowObjectInt.h"

namespace ost {

class TPicTextSoundCompositeSlideShowObject
    : public Implements<TPicSlideShowObject, ITextObject, ISoundObject, IDefaultText, IStringText, IExpandable,
                        IFrameTexts> {
  OST_CLASS(TPicTextSoundCompositeSlideShowObject, TPicSlideShowObject)

 public:
  static std::string GetCaption() { return "Bild, Text, Sound"; }
  static std::string GetDescription() { return "Objekt das ein Bild, einen Text und einen Sound vereint"; }

  TPicTextSoundCompositeSlideShowObject();
  ~TPicTextSoundCompositeSlideShowObject() override;
  void BeforeDestruction() override;

  TSlideShowObject* GetObject() override { return this; }
  TSlideShowBase* GetSlideShow() override { return TSlideShowObject::GetSlideShow(); }
  std::string GetName() override { return TPicSlideShowObject::GetName(); }
  std::string GetHint() override { return TPicSlideShowObject::GetHint(); }
  std::string GetPropertyFrameClassName() override { return "TPicTextSoundCompositeSlideShowObjectPropertyFrame"; }
  std::int32_t GetMaxInitLevel() override { return 20; }

  // ---- caption
  const std::string& GetCaptionText() const { return caption_; }
  std::string GetDefaultText() override { return "Bildbeschriftung"; }
  bool HasText() override { return !caption_.empty(); }
  TFont& GetFont() override { return text_->GetFont(); }
  std::string GetTextString() override { return caption_; }
  // Stores and signals change kind 0x1000 when it differs.
  void SetTextString(const std::string& text);
  // The setters below store and signal change kind 8; antialiasing without a signal.
  void SetCaptionFont(const TFont& font);
  void SetCaptionColor(TColor32 value);
  void SetCaptionOutlineColor(TColor32 value);
  void SetCaptionDrawStyle(std::uint8_t value);
  void SetCaptionAlignment(std::uint8_t value);
  void SetCaptionAntialiased(bool value) { text_->Antialiased = value; }
  TVectorTextExt& CaptionText() const { return *text_; }
  std::uint8_t GetCaptionPlacement() const { return placement_; }
  // Stores and signals kind 8 only on a real change.
  void SetCaptionPlacement(std::uint8_t value);
  const TDoubleRect& GetCaptionRect() const { return captionRect_; }
  void SetCaptionRect(const TDoubleRect& r) { captionRect_ = r; }
  bool GetShowCaption() const { return showCaption_; }
  void SetShowCaption(bool value) { showCaption_ = value; }
  const TFloatRect& GetCaptionBounds() const { return captionBounds_; }

  // max(W / 1024, H / 768) x 96 / the screen's pixels per inch.
  virtual float GetScaleFactor(std::int32_t width, std::int32_t height);
  // The caption block for a picture in P inside area A (placements of the text objects; 4 is the
  // strip below the picture).
  virtual TFloatRect CalcCaptionRect(const TRect& picture, const TRect& area, const TFloatRect& bounds);
  // Lays the caption out for a picture in P inside A (its variables expanded); True also when there
  // is nothing to lay out.
  bool LayoutCaption(const TRect& picture, const TRect& area);

  // ---- sound
  const std::string& GetStoredSoundFileName() const { return soundFile_; }
  // The located sound file, else the stored name.
  std::string GetSoundFileName() override;
  bool HasSoundFile() override { return !soundFile_.empty(); }
  // A new name is stored, its length learnt from the sound system when it opens, and kind 8
  // signalled.
  void SetSoundFile(const std::string& fileName) override;
  TSlideShowSound* GetSound() override;
  TOwned<TSlideShowSound> CreateSound() override;
  void StartFade(ISoundPlayer* player, std::int32_t volume, std::int32_t duration) override;
  std::int32_t GetSoundLength() const { return soundLength_; }
  bool GetDurationFromSound() const { return durationFromSound_; }
  void SetDurationFromSound(bool value) { durationFromSound_ = value; }
  bool GetFadeBackgroundMusic() const { return fadeBackgroundMusic_; }
  void SetFadeBackgroundMusic(bool value) { fadeBackgroundMusic_ = value; }
  std::int32_t GetVolume() const { return volume_; }
  void SetVolume(std::int32_t value) { volume_ = value; }
  std::uint8_t GetEndMode() const { return endMode_; }
  void SetEndMode(std::uint8_t value) { endMode_ = value; }
  std::int32_t GetFadeTime() const { return fadeTime_; }
  void SetFadeTime(std::int32_t value) { fadeTime_ = value; }

  // ---- transition (owned)
  TTransitionPlugin* GetTransition() const { return transition_.get(); }
  // Takes Transition; the previous one is freed.
  void SetTransition(TOwned<TTransitionPlugin> transition) { transition_ = std::move(transition); }
  virtual void FreeTransition() { transition_.reset(); }
  // Prepares the transition for the picture's place in a Width x Height output; True without one. A
  // random transition chooses among the classes the show allows; one that picks none is freed.
  virtual bool PrepareTransition(std::int32_t width, std::int32_t height);
  // Besides the picture's steps, level 20 prepares the transition, timed into the benchmark series
  // "iTransition" (20 ms until it knows better); a failed preparation puts the object in the failed
  // state. A show without transitions frees the transition instead.
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t level) override;
  // While the transition runs (not on the final call) it draws the prepared picture and the answer is
  // -1 (call again next frame); otherwise the picture is drawn at its place.
  std::int32_t PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                         bool finalCall) override;
  // IFrameTexts: the caption as laid out into the prepared picture; none while no picture with a
  // caption is prepared (a picture that cannot be loaded shows its placeholder alone).
  std::vector<std::string> GetFrameTexts() override;

  // ---- the layout designer: a TPicTextSoundPreviewEditor over a path of two keys, the picture's
  // position rectangle (time 0) and the caption's free rectangle (time 1), owned by the object
  // while the editor is attached
  TVisualDesignHelperBase* CreatePreviewEditor() override;
  void AttachPreviewEditor(TVisualDesignHelperBase* editor) override;
  // Frees the two-key path first (the editor lets go of it), then the editor.
  void FreePreviewEditor() override;
  void ClosePreviewEditor() override;
  TMovementPath* EditorPath() const { return editorPath_.get(); }

  // The preview editor's change handler: the picture's position rectangle follows the editor's
  // first key and the free caption rectangle its second (an editor showing the object's own position
  // track has no caption key). When the picture file is set but nothing is prepared yet and the
  // editor knows its output size, the picture is loaded for that size and scaled with the show's
  // prepare resampler.
  void AdaptToOutputSize(const Ref<IInterface>& sender, void* param, std::int32_t userData) override;

  // ---- expansion: the picture's play copy when a picture file is set, then one sound object when a
  // sound file is set
  TSlideShowObjectList* GetExpansion() override;
  virtual void FreeExpansion() { expansion_.reset(); }

  // ---- file references: the picture's, then the sound file
  // On a new object the ".wav" beside the picture becomes the sound; then the inherited setter.
  void SetFileName(const std::string& name) override;
  Ref<IStringList> GetFileNames() override;
  Ref<IStringList> GetStoredFileNames() override;
  // Also the sound file when Old is its stored or located name.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;

  // With the duration taken from a known sound, its length; twice the music fade added while the
  // sound turns the music down.
  std::int32_t GetDuration() override;

  // ---- drawing: the caption goes into the prepared bitmap
  // Draws the object as it stands at time 0 into the whole of Target. Without UsePrepareResampler the
  // prepared bitmap, which already holds the caption, goes to the rectangle it is played in (with
  // the show's draw resampler). With it the picture goes to its position (with the show's prepare
  // resampler) and the caption, when shown, is laid out for Target and drawn into its block, so a
  // caption prepared for another size is not scaled. Merge combines the alpha of what is drawn with
  // what lies below instead of blending over it. A missing picture paints the placeholder. True.
  bool PaintTo(TBitmap32& target, bool usePrepareResampler, bool merge);
  // The object's current image: the prepared bitmap at its play rectangle.
  bool PaintTo(const Ref<IBitmap32>& target) override;
  bool ScaleBitmap(const TRect& area, std::uint8_t resampler, std::unique_ptr<TBitmap32>& bitmap, bool skip,
                   bool toArea) override;
  // Blend (1) while the prepared bitmap holds a caption reaching beyond the picture.
  std::uint8_t GetBlendMode() override;
  void Reset() override;
  void ReleaseResources() override;
  void Unprepare() override;
  void InvalidateLayout() override;
  void InvalidateLayoutFor(const Ref<IBitmap32>& target) override;
  void SetPositionRect(const TDoubleRect& r) override;

  void AssignSettings(TSlideShowObject* source) override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

 private:
  bool ReadComposite(IZirpStream& stream, bool old);
  bool HasCaptionToDraw() { return showCaption_ && !caption_.empty(); }
  // The caption drawn into Target with its block at R.
  void DrawCaption(TBitmap32& target, const TFloatRect& r);
  std::int32_t MusicFade();
  // Draws Part of the prepared bitmap into Dest of Target with the blend mode and resampler asked for.
  void DrawPrepared(TBitmap32& target, const TRect& dest, const TRect& part, bool usePrepareResampler, bool merge);
  std::string ExpandedCaption();

  std::string caption_;
  std::uint8_t placement_ = kPlacementBottom;
  std::unique_ptr<TVectorTextExt> text_;
  TFloatRect captionBounds_{0, 0, 1, 1};
  TDoubleRect captionRect_{0.25, 0.25, 0.75, 0.75};
  bool showCaption_ = true;
  std::string soundFile_;
  std::int32_t soundLength_ = -1;
  bool durationFromSound_ = true;
  bool fadeBackgroundMusic_ = true;
  std::int32_t volume_ = 255;
  std::uint8_t endMode_ = kSoundEndStop;
  std::int32_t fadeTime_ = 1000;
  TOwned<TTransitionPlugin> transition_;
  TOwned<TSlideShowObjectList> expansion_;
  // The picture's part of the prepared bitmap while that bitmap also holds the caption; empty when
  // the bitmap is the picture alone.
  TRect pictureInBitmap_{};
  // Set by the preparing worker when the caption reaches beyond the picture; read by the player
  // and by property pages on other threads.
  std::atomic<bool> captionBlends_{false};
  // The preview editor's path while an editor is attached.
  TOwned<TMovementPath> editorPath_;
};

// What a composite's expansion draws: a copy of the composite with its picture, caption and
// transition but no sound (the expansion's sound object plays that). It is no expandable composite
// itself, so the player lists and plays it like any picture; it lives only in the expansion.
class TPicTextSoundPlayCopy : public TPicTextSoundCompositeSlideShowObject {
  OST_CLASS(TPicTextSoundPlayCopy, TPicTextSoundCompositeSlideShowObject)

 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  // Nothing to expand: the copy is the expansion's picture.
  TSlideShowObjectList* GetExpansion() override { return nullptr; }
};

// Known to the readers by class name only.
void RegisterPicTextSoundComposite();
void UnregisterPicTextSoundComposite();

}  // namespace ost
