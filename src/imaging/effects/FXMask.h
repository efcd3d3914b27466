// The mask effect: the grey levels of a mask picture become the picture's opacity. Mask pictures are
// ordinary image files, found beside the document, then in the "Masks/" folders of the effect
// folders, or given as a package name ("|...").
#pragma once

#include <optional>
#include <string>

#include "imaging/effects/BitmapFXImp.h"

namespace ost {

inline constexpr TGUID kFXMaskGUID{"{C65973AA-3B4D-4841-827E-03B82B5E2EC9}"};
inline constexpr const char* SFXMaskCaption = "Maske";

// Stored after the effect's base data: one sub-chunk holding FileName, Name (strings) and Invert.
class TFXMaskProperty : public TBitmapFXProperty {
  OST_CLASS(TFXMaskProperty, TBitmapFXProperty)

 public:
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // The inherited list with the mask plug-in kind.
  Ref<IGUIDList> GetDependencies() override;

  // As stored: a bare name, a path, or a package name beginning with "|".
  std::string FileName;
  // The mask preset's display name.
  std::string Name;
  // Use 255 minus the mask value.
  bool Invert = false;
};

class TFXMask : public Implements<TBitmapFX, IFileReferencesEx, ITranslatableFX> {
  OST_CLASS(TFXMask, TBitmapFX)

 public:
  std::string GetCaption() override { return SFXMaskCaption; }
  TClass GetPropertyClass() const override { return TFXMaskProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kFXMaskGUID; }
  // Every pixel's alpha times the mask's value (its blue byte) stretched to the picture, / 255. A
  // mask that cannot be found or decoded leaves the picture unchanged. Matrix is not used.
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override;

  // The resolved name: FileName found beside the document or in the effect folders' "Masks/"; ''.
  std::string GetFileName() override;
  void SetFileName(const std::string& name) override { Settings()->FileName = name; }
  Ref<IStringList> GetFileNames() override;
  // Replaces FileName when it, or the name it resolves to, equals OldName (exactly).
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override { return Settings()->FileName; }
  void AddFileName(const std::string& name) override { Settings()->FileName = name; }
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  // The mask keeps no texts of its own to collect.
  void CollectTexts() override {}
  // When the mask is found in the effect folders, its preset's section gives the translated file
  // ("File") and display name ("Name"); without a section nothing changes. Each translation starts
  // from the texts the mask had before its first one (unless they were changed since), so a
  // translation without a section of this preset (the program's own language) brings them back.
  void Translate(TSimpleTranslation& translation) override;

  TFXMaskProperty* Settings() const { return static_cast<TFXMaskProperty*>(Property()); }

 private:
  struct TTexts {
    std::string FileName, Name;
    bool operator==(const TTexts&) const = default;
  };
  // The texts before the last translation and what it made of them; none before the first.
  std::optional<TTexts> untranslated_;
  TTexts translated_;
};

}  // namespace ost
