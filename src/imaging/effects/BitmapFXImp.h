// What all picture effects share: the effect base class (a tree item and a plug-in object with a
// settings object of its own), the base of the effects' settings, the collage base whose children
// work on copies of the picture, the creator the registration hands to the plug-in factory, and the
// effect tree with its file (a chunked stream of format type 3330).
#pragma once

#include <cstdint>
#include <string>

#include "framework/CustomTree.h"
#include "framework/DisplayText.h"
#include "imaging/effects/BitmapFXInt.h"
#include "persistence/PropertyImp.h"

namespace ost {

inline constexpr std::int32_t kBitmapFXFormatType = 3330;
inline constexpr std::int32_t kBitmapFXFormatVersion = 256;
inline constexpr std::int32_t kBitmapFXTreeChunkID = 256;
inline constexpr const char* kBitmapFXExtension = "BitmapFX";
inline constexpr const char* SBitmapFXKindCaption = "Bildeffekte";

// The settings every effect has: the length unit of its lengths, the resolution at which they become
// pixels (set by the tree application, not stored) and the switch that skips the effect and its
// subtree. Stored after the property header: one sub-chunk holding Unit (byte) and Enabled (Boolean);
// each effect's own settings follow in a sub-chunk of their own.
class TBitmapFXProperty : public TObjectProperty {
  OST_CLASS(TBitmapFXProperty, TObjectProperty)

 public:
  // The length in pixels: Value times the pixels per Unit at Resolution.
  float ToPixels(float value) const;

  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;

  std::uint8_t Unit = 4;  // pixels
  float Resolution = 72.0f;
  bool Enabled = true;
};

class TBitmapFX : public Implements<TCustomTreeItem, IUsedFiles, IInterfaceIdent, IItemEnabled, IZirpStreamable,
                                    ICloneable, ICaption, IBitmapFXPropertyHolder, IBitmapFXRender> {
  OST_CLASS(TBitmapFX, TCustomTreeItem)

 public:
  ~TBitmapFX() override;
  // Makes the settings object of the class GetPropertyClass names.
  void AfterConstruction() override;

  std::string GetCaption() override = 0;
  // The class of the settings object; TBitmapFXProperty here.
  virtual TClass GetPropertyClass() const;
  virtual TGUID GetEffectGUID() const = 0;
  // The effect's own file references (IFileReferences) when it has them, else its property's.
  Ref<IStringList> GetUsedFiles() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) override = 0;

  TGUID GetGUID() override { return GetEffectGUID(); }
  void SetEnabled(bool value) override { property_->Enabled = value; }
  bool GetEnabled() override { return property_->Enabled; }
  // One sub-chunk holding the property's stream form; False (never an exception) when that fails.
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
  // A new effect of the same class with the same settings and resolution.
  Ref<IInterface> Clone() override;
  Ref<IProperty> GetProperty() override;
  float GetResolution() override { return property_->Resolution; }
  void SetResolution(float value) override { property_->Resolution = value; }
  std::uint8_t GetQuality() override { return Quality; }
  void SetQuality(std::uint8_t value) override { Quality = value; }

  // The file name of the document the effect belongs to, found up the owner chain; '' when none.
  std::string GetDocumentFileName();
  // Its folder with a trailing delimiter; '' when there is no document or it is unsaved.
  std::string GetDocumentFolder();
  // Looks for FileName beside the document, then in the three effect folders, then in each of them
  // followed by KindFolder. Found is the full name of the first existing file.
  bool FindEffectFile(const std::string& fileName, const std::string& kindFolder, std::string& found);
  // Found is '' when nothing was found.
  bool FindEffectFileOrEmpty(const std::string& fileName, const std::string& kindFolder, std::string& found);
  float ToPixels(float value) const { return property_->ToPixels(value); }

  TBitmapFXProperty* Property() const { return property_.get(); }
  std::uint8_t Quality = 1;

 private:
  TOwned<TBitmapFXProperty> property_;
};

// Base of the effects whose children are applied to copies of the picture and laid out together
// (the tree application does that); its own Apply does nothing.
class TBitmapFXCustomCollage : public Implements<TBitmapFX, IBitmapFXCollage> {
  OST_CLASS(TBitmapFXCustomCollage, TBitmapFX)

 public:
  void Apply(Ref<IBitmap32>&, TFloatMatrix&) override {}
};

// Makes effects of one class (its virtual constructor).
class TBitmapFXCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TBitmapFXCreator, TInterfaceImp)

 public:
  explicit TBitmapFXCreator(TClass effectClass) : effectClass_(effectClass) {}
  Ref<IInterface> CreateInstance() override;
  TClass EffectClass() const { return effectClass_; }

 private:
  TClass effectClass_;
};

// The tree's name. Stored form, version 2: one sub-chunk holding TreeName (a wide string before
// version 2).
class TBitmapFXTreeProperty : public TObjectProperty {
  OST_CLASS(TBitmapFXTreeProperty, TObjectProperty)

 public:
  TGUID GetItemGUID() override { return TGUID{"{6D52B9E1-FC7A-4D74-AE33-1C878DE6FF9D}"}; }
  std::int32_t GetVersion() const override { return 2; }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;

  std::string TreeName;
};

// A tree of effects; its roots are applied in list order, children below their parent.
//
// File: a chunked stream of format type 3330, version 256, holding one chunk 256 with the root list
// as a stored plug-in tree: per effect its effect GUID and one sub-chunk with its property's stream
// form. The tree name is not stored. Inside another document the tree is such a whole file, nested.
class TBitmapFXTree : public Implements<TInterfacedTree, IBitmapFXTree, IBitmapFXTreeLoader, IFileLoadSave,
                                        IBitmapFXTreeExport, IFileKind, IUsedFiles, IZirpStreamable, ICloneable> {
  OST_CLASS(TBitmapFXTree, TInterfacedTree)

 public:
  TBitmapFXTree();
  ~TBitmapFXTree() override;

  // The items, then the tree name.
  void Clear() override;
  // A new tree of the same class holding a copy made through the stream form.
  virtual Ref<IInterface> CloneTree();

  void SetTreeName(const std::string& name) override { property_->TreeName = name; }
  std::string GetTreeName() override { return property_->TreeName; }
  Ref<IInterface> Clone() override { return CloneTree(); }

  // Empties the tree, then reads a file of format type 3330; another format type answers False
  // silently, a damaged file answers False and reports the message to ErrorCounter (when given).
  bool LoadFromIStream(const Ref<IStream>& stream, const Ref<IErrorCounter>& errorCounter) override;
  bool SaveToIStream(const Ref<IStream>& stream, const Ref<IErrorCounter>& errorCounter);
  bool LoadFromFile(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) override;
  // Written beside the target and renamed over it only when the whole tree was written.
  bool SaveToFile(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) override;
  bool SaveToFileRelative(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) override;

  std::string GetKindCaption() override { return SBitmapFXKindCaption; }
  Ref<IStringList> GetExtensions() override;
  std::string GetExtension() override { return kBitmapFXExtension; }

  // Every item's used files, depth first, in one list.
  Ref<IStringList> GetUsedFiles() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;

  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;

 private:
  TOwned<TBitmapFXTreeProperty> property_;
};

// Makes the effect trees the interface factory hands out for IBitmapFXTree.
class TBitmapFXTreeCreator : public Implements<TInterfaceImp, ICreator> {
  OST_CLASS(TBitmapFXTreeCreator, TInterfaceImp)

 public:
  Ref<IInterface> CreateInstance() override;
};

}  // namespace ost
