// The slide-show objects that show one picture file, and the file references through which the
// rest of the program (the picture elements of the calendar pages, the metadata, the tools) learns
// their file:
//   TPicSlideShowObject              a plain picture ("Bild")
//   TExtPicSlideShowObject           a picture with movement, pan and zoom, transparency and
//                                    effects ("Bild mit Effekten")
//   TExtPicSlideShowObjectComponent  the picture part of a composite object, which takes duration
//                                    and track from its owner
//
// The stored file name is what the document holds: an absolute or relative path, a package name
// with "|", or an encoded name (EncodedFileName.h). The located name is the stored one found
// through the document's folders ("" when it cannot be found; encoded names pass unchanged).
//
// Record, after the data of the base class: one sub-chunk holding the stored file name as a
// string. Documents below version 1024: the file name as a string after the old base data; up to
// version 775 then one flag byte and, when it is 1, a legacy metadata block in a sub-chunk (up to
// version 768 one nested sub-chunk, passed over; later the nested sub-chunk holds the EXIF, IPTC
// and comment segments as three strings, handed to the metadata containers present).
//
// Threads: the thread that owns the show; loading the file takes the decode lock of the base.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/FileReferencesInt.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"

namespace ost {

// Media kinds of the picture objects' open dialogs: bit 0 pictures.
inline constexpr std::uint32_t kMediaKindPictures = 1;

// The file-dialog face of the extended picture object.
class IMediaFileFilter : public IInterface {
  OST_INTERFACE(IInterface, "{2FE01B64-FB26-4C0A-8D8D-EE86790EE345}")
  // The open-dialog filter when bit 0 of Flags is set, else empty; Param is not read.
  virtual void GetFileDialogFilter(std::uint8_t flags, std::string& filter, const std::string& param) = 0;
  virtual std::uint32_t GetMediaKinds() = 0;
};

// Whether setting a new file name reads the file's metadata again (on at start; switched off while
// a composite object builds the objects it expands into).
bool GetReadMetaDataOnFileNameChange();
void SetReadMetaDataOnFileNameChange(bool value);

// The file name part of Name: what follows its last "/", "\" or "|".
std::string ExtractStoredName(const std::string& name);

// The part the two picture classes share over their different bases.
template <class Base>
class TPictureFileObject : public Implements<Base, IFileReferencesEx> {
 public:
  // ---- IFileReferences
  // The located file ("" when it cannot be found).
  std::string GetFileName() override;
  // A new name is stored, the metadata read again (see GetReadMetaDataOnFileNameChange) and change
  // kind 40 signalled; the same name changes nothing.
  void SetFileName(const std::string& name) override;
  // The located file, or the stored name when it cannot be found.
  Ref<IStringList> GetFileNames() override;
  // Stores New when Old is the stored or the located name; no notification.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override { return fileName_; }
  void AddFileName(const std::string& name) override { SetFileName(name); }
  std::int32_t GetFileCount() override { return 1; }
  // The located file, possibly "".
  Ref<IStringList> GetAllFileNames() override;

  // ---- object queries
  // The stored name without its folder.
  std::string GetName() override { return ExtractStoredName(fileName_); }
  // The caption, ": " and the located file.
  std::string GetHint() override;
  // The extensions of the registered picture formats (".jpg").
  std::vector<std::string> GetSupportedExtensions() override;
  std::uint32_t GetSupportedMediaKinds() override { return kMediaKindPictures; }
  std::string GetFileFilter() override;
  // The stored file name with the base's settings, when Source is of this class.
  void AssignSettings(TSlideShowObject* source) override;

  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

  // Loads the file for the target's size. A file that cannot be loaded counts as prepared (the
  // placeholder is painted).
  bool PrepareBitmap(const Ref<IBitmap32>& target) override;
  // The placeholder with a text centred in it: the file's name, why it is missing, or that the
  // object has none; white with a black outline so that it reads on any background.
  void PaintPlaceholderRect(TBitmap32& target, const TRect& r) override;
  // The placeholder's text.
  std::string GetPlaceholderText();
  // Drops the placeholder's kept text with the inherited preparation.
  void Reset() override;

  // Level 1 loads the file, timed for the benchmark ("LoadFile", by file size).
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t id) override;

  std::uint8_t GetOldMetaDataFlag() const { return oldMetaDataFlag_; }

 protected:
  // Loads the located file for an area of Width x Height; the extended picture turns it upright.
  virtual bool LoadFile(std::int32_t width, std::int32_t height);
  // Called when the staged load fails; Player is the initializing side. Nothing here.
  virtual void ReportLoadFailure(TObject*) {}

 private:
  bool ReadLegacyMetaData(IZirpStream& stream);

  // The placeholder's text as laid out once for a placeholder rectangle on a target: its characters'
  // coverage in white (the face) and in black (the outline, drawn at the eight neighbouring places),
  // covering the text's box within the target's clip widened by the outline's pixel. A picture that
  // shows its placeholder for many frames draws these instead of laying the text out nine times a
  // frame; they go with Reset and are made anew for another rectangle, target or file name.
  struct TPlaceholderText {
    TRect Rect{};
    TRect Clip{};
    std::string FileName;
    TPoint At{};
    TBitmap32 Face;
    TBitmap32 Outline;
  };
  // The placeholder's text laid out for R on a target clipped at Clip.
  std::unique_ptr<TPlaceholderText> MakePlaceholderText(const TRect& r, const TRect& clip);

  std::string fileName_;
  std::uint8_t oldMetaDataFlag_ = 0;
  std::mutex placeholderLock_;
  std::unique_ptr<TPlaceholderText> placeholderText_;
};

extern template class TPictureFileObject<TBaseBitmapSlideShowObject>;
extern template class TPictureFileObject<TBaseExtBitmapSlideShowObject>;

class TPicSlideShowObject : public TPictureFileObject<TBaseBitmapSlideShowObject> {
  OST_CLASS(TPicSlideShowObject, TBaseBitmapSlideShowObject)

 public:
  static std::string GetCaption() { return "Bild"; }
  static std::string GetDescription() { return "Eine beliebige Grafikdatei"; }
};

class TExtPicSlideShowObject : public Implements<TPictureFileObject<TBaseExtBitmapSlideShowObject>, IMediaFileFilter> {
  OST_CLASS(TExtPicSlideShowObject, TBaseExtBitmapSlideShowObject)

 public:
  static std::string GetCaption() { return "Bild mit Effekten"; }
  static std::string GetDescription() {
    return "Eine beliebige Grafik, der Effekte wie animierte Transparenz oder Bewegungspfade zugeordnet werden können";
  }

  std::int32_t GetMediaKind() override { return kMediaPicture; }
  std::string GetPropertyFrameClassName() override { return "TExtPicSlideShowObjectPropertyFrame"; }
  void GetFileDialogFilter(std::uint8_t flags, std::string& filter, const std::string& param) override;
  std::uint32_t GetMediaKinds() override { return GetSupportedMediaKinds(); }
  // Loads the picture upright, shrinks it to what the animation needs in Target and, with the effect
  // data on, applies the effect tree and the output effect tree; a file that cannot be loaded counts as
  // prepared.
  bool PrepareBitmap(const Ref<IBitmap32>& target) override;

 protected:
  bool LoadFile(std::int32_t width, std::int32_t height) override;
  // A warning to the player's error counter, when it has one: code 101 for a file that cannot be
  // found, 1002 for one that cannot be loaded.
  void ReportLoadFailure(TObject* player) override;
};

class TExtPicSlideShowObjectComponent : public Implements<TExtPicSlideShowObject, IObjectComponent> {
  OST_CLASS(TExtPicSlideShowObjectComponent, TExtPicSlideShowObject)

 public:
  TExtPicSlideShowObjectComponent() = default;
  // Owner: the composite object the component belongs to (not owned).
  explicit TExtPicSlideShowObjectComponent(TSlideShowObject* owner) : owner_(owner) {}

  TSlideShowObject* GetCompositeOwner() override { return owner_; }
  void SetCompositeOwner(TSlideShowObject* owner) { owner_ = owner; }
  // Duration and track are the owner's (0 without an owner).
  std::int32_t GetDuration() override;
  void SetDuration(std::int32_t value) override;
  std::int32_t GetTrack() override;
  // Also takes the owner of a component source.
  void AssignSettings(TSlideShowObject* source) override;

 private:
  TSlideShowObject* owner_ = nullptr;
};

// Makes the picture classes, and the transition classes their records name, known to the readers of
// documents and clipboard data.
void RegisterPicSlideShowObjectClasses();
void UnregisterPicSlideShowObjectClasses();

}  // namespace ost
