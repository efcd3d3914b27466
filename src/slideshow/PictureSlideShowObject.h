// The picture object ("Bild"): what a picture list holds for each picture. It unites three parts, a
// picture with its effects, paths, transparency and transition (TExtPicSlideShowObjectComponent), a
// caption (TTextSlideShowObjectComponent) and a sound (TSoundSlideShowObjectComponent), and answers
// the parts' interfaces as its own, so editors, property pages and the calendar pages see one
// object. It draws nothing while a show runs: the player asks it for its expansion, a chapter of
// freshly made plain objects (picture on track 0, then the sound, then the caption, each on the next
// track), or, when the object is marked combined and nothing moves, a collage that merges picture
// and caption into one image with the sound beside it.
//
// Duration: with a sound file the sound's length (the own duration while the length is unknown or
// the duration does not come from the sound), and twice the music's object-sound fade added when
// the sound turns the background music down; setting the duration takes that fade off again.
//
// Record (stream version 2), after the visible object's data: one sub-chunk holding the combined
// byte followed by the object data of the picture part, the caption part and the sound part, each as
// its own class writes it. Records of version 1 and documents below version 1024 hold the visible
// object's data only; the parts keep their defaults.
//
// Threads: the thread that owns the show.
#pragma once

#include <cstdint>
#include <string>

#include "framework/FileReferencesInt.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/TextSlideShowObjectComponent.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

// An object that the player replaces by other objects while a show runs.
class IExpandable : public ISlideShowObject {
  OST_INTERFACE(ISlideShowObject, "{AC75ECE1-F8C6-4CA6-A1BE-41514D7DD6B5}")
  // The list holding the expanded objects, built on the first call; the object keeps it until it
  // frees its expansion.
  virtual TSlideShowObjectList* GetExpansion() = 0;
};

// An expandable composite that wants its own frames played beside its expansion while it answers
// True. Without this interface the player passes expandable composites over and leaves them out of
// its time list: their expansion plays instead.
class IExpandedReady : public IInterface {
  OST_INTERFACE(IInterface, "{ED5015CE-AD75-4B3E-B5A1-23705E85518D}")
  virtual bool IsExpandedReady() = 0;
};

// Whether Obj plays through its expansion only: an expandable composite that does not say that it
// is ready to draw frames of its own.
bool PlaysThroughExpansion(TSlideShowObject* obj);

// Whether a picture object merges picture and caption into one image.
class ICombinedPicture : public IInterface {
  OST_INTERFACE(IInterface, "{193A64FD-F315-451F-B212-6D8693EF2759}")
  virtual bool GetCombined() = 0;
  // Stores without a change signal.
  virtual void SetCombined(bool value) = 0;
  // True while neither the picture nor the caption moves.
  virtual bool IsStatic() = 0;
};

class TPictureSlideShowObject
    : public Implements<TVisibleSlideShowObject, IExpandable, ICombinedPicture, IObjectParts, IFileReferencesEx,
                        IMediaFileFilter, ITextFlags> {
  OST_CLASS(TPictureSlideShowObject, TVisibleSlideShowObject)

 public:
  static std::string GetCaption() { return "Bild"; }
  static std::string GetDescription() { return "Objekt das ein Bild, einen Text und einen Sound vereint"; }

  TPictureSlideShowObject();
  void BeforeDestruction() override;
  // The caption, picture and sound interfaces are answered by the part that serves them.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;

  TSlideShowObject* GetObject() override { return this; }
  TSlideShowBase* GetSlideShow() override { return TSlideShowObject::GetSlideShow(); }
  std::string GetHint() override { return TSlideShowObject::GetHint(); }
  // The stored picture file without its folder; the caption "Bild" without a file.
  std::string GetName() override;

  // ---- parts
  TExtPicSlideShowObjectComponent* PicturePart() const { return picture_; }
  TTextSlideShowObjectComponent* TextPart() const { return text_; }
  TSoundSlideShowObjectComponent* SoundPart() const { return sound_; }
  // Picture, caption and sound, in this order.
  TSlideShowObjectList* GetParts() const { return parts_.get(); }
  TSlideShowObject* GetMainPart() { return picture_; }
  std::int32_t GetPartCount() override { return parts_->GetCount(); }
  TSlideShowObject* GetPart(std::int32_t index) override;
  // 0 when A or B is no part; -1 for picture before caption, 1 for caption before picture.
  std::int32_t CompareParts(TSlideShowObject* a, TSlideShowObject* b);

  // ---- expansion and combination
  TSlideShowObjectList* GetExpansion() override;
  virtual void FreeExpansion();
  bool GetCombined() override { return combined_; }
  void SetCombined(bool value) override { combined_ = value; }
  bool IsStatic() override;

  // ---- identity
  std::int32_t GetTypeIndex() override { return 10; }
  std::int32_t GetObjectKind() override { return 0; }
  std::int32_t GetMediaKind() override { return kMediaPicture; }
  std::uint32_t GetSupportedMediaKinds() override { return 3; }
  std::vector<std::string> GetSupportedExtensions() override { return picture_->GetSupportedExtensions(); }
  std::string GetFileFilter() override { return picture_->GetFileFilter(); }
  std::uint32_t GetCapabilities() override { return Implements::GetCapabilities() | 0xFFC40; }
  std::int32_t GetStreamVersion() override { return 2; }
  std::int32_t GetMaxInitLevel() override { return -1; }
  bool IsInitialized() override { return true; }

  // ---- timing
  std::int32_t GetDuration() override;
  void SetDuration(std::int32_t value) override;
  // Draws nothing (the expansion does): the time left of the object at the player's time.
  virtual std::int32_t PlayAt(std::int32_t playerTime);
  // PlayAt the show clock of Player (as ISoundPlayer); without one, as at the object's start.
  std::int32_t Play(TObject* player, bool finalCall) override;

  // ---- drawing: the picture part, the caption over it
  bool PaintTo(const Ref<IBitmap32>& target) override;
  bool PrepareBitmap(const Ref<IBitmap32>& target) override;
  bool IsPrepared() override;
  bool NeedsBackground(std::int32_t width, std::int32_t height) override;
  void Unprepare() override;
  void InvalidateLayoutFor(const Ref<IBitmap32>& target) override;
  void DoChange(std::uint16_t kind, TObject* changedBy) override;
  void ClearMetaData() override;
  void AssignMetaData(TSlideShowObject* source) override;
  // Kind 2 joins the parts' words (without the text-effect bit 0x08 while combined); kinds 3 and 4
  // are the picture part's.
  std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                            std::int32_t& valueType) override;
  Ref<IGUIDList> GetSupportedProperties() override;
  // The object's own property objects for the pages of its parts (also for all pages at once), then
  // the inherited sources: the picture page's display settings and transition (through the property
  // wrapper over the picture part), the caption's text, the sound's settings and the picture's
  // transparency.
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  // The picture page's property object: the picture part's display settings and transition, read
  // and written through the property wrapper while the object answers for their identity.
  Ref<IProperty> GetBitmapProperties() const { return bitmapProperties_; }

  // ---- ITextFlags: the caption's, with bit 0x10 available
  std::uint32_t GetAvailableFlags() override;
  void SetAvailableFlags(std::uint32_t value) override;
  std::uint32_t GetDefaultFlags() override;
  void SetDefaultFlags(std::uint32_t value) override;

  // ---- IFileReferences
  std::string GetFileName() override { return picture_->GetFileName(); }
  // Sets the picture part's file and signals change kind 8.
  void SetFileName(const std::string& name) override;
  // The picture part's files, the sound part's, then those of the picture's effects.
  Ref<IStringList> GetFileNames() override;
  // In the picture part, the sound part and every effect; only references that match Old change.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override { return picture_->GetStoredFileName(); }
  void AddFileName(const std::string&) override {}
  std::int32_t GetFileCount() override { return 2; }
  Ref<IStringList> GetAllFileNames() override;

  // ---- IMediaFileFilter: bit 0 the picture's filter, bit 1 the sound's
  void GetFileDialogFilter(std::uint8_t flags, std::string& filter, const std::string& param) override;
  std::uint32_t GetMediaKinds() override { return 3; }

  // Combined and copies of the parts of another picture object.
  void AssignSettings(TSlideShowObject* source) override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;

 private:
  void ConnectPart(TSlideShowObject* part);
  // The parts' changes reach the document through this object.
  void PartChanged(TSlideShowObject* sender, std::int32_t tag, std::uint16_t kind, TObject* changedBy);
  std::int32_t MusicFade();
  // The expanded objects; nullptr where the part has nothing to show or play.
  TOwned<TExtPicSlideShowObject> ExpandPicture(std::int32_t track);
  TOwned<TSoundSlideShowObject> ExpandSound(std::int32_t track);
  TOwned<TTextSlideShowObjectComponent> ExpandCaption(std::int32_t track);

  // The property objects of the pages the parts serve (released before the parts go).
  void CreatePropertyObjects();

  TOwned<TSlideShowObjectList> parts_;
  Ref<IProperty> textProperty_;
  Ref<IProperty> soundSettingsProperty_;
  Ref<IProperty> transparencyProperty_;
  Ref<IProperty> bitmapProperties_;
  TExtPicSlideShowObjectComponent* picture_ = nullptr;  // owned by parts_
  TTextSlideShowObjectComponent* text_ = nullptr;       // owned by parts_
  TSoundSlideShowObjectComponent* sound_ = nullptr;     // owned by parts_
  bool combined_ = false;
  TOwned<TSlideShowObjectList> expansion_;
};

// The picture object's class and the caption copy its expansion makes; the picture, text and sound
// classes are registered by their own modules.
void RegisterPictureSlideShowObject();
void UnregisterPictureSlideShowObject();

}  // namespace ost
