// The effect data a picture object embeds: the editor property holding its two effect trees (the
// picture's own effects, and those applied after them at output) with their stored form, the small
// aggregated object that exposes it with an on/off switch, and the descriptor that names an effect
// resource file by its kind and root folder (the name of a preset in translation files).
#pragma once

#include <cstdint>
#include <string>

#include "imaging/effects/BitmapFXTools.h"
#include "persistence/PropertyImp.h"
#include "platform/InterfaceList.h"

namespace ost {

class TBitmapFXData;

class IBitmapFXDataLink : public IInterface {
  OST_INTERFACE(IInterface, "{C5A12EE2-B66E-4AB4-9015-EF7410A6AA57}")
  virtual TBitmapFXData* GetData() = 0;
  virtual void SetData(TBitmapFXData* value) = 0;
};

class IBitmapFXEditorProperty : public IProperty {
  OST_INTERFACE(IProperty, "{1449A4F8-A75D-40BB-957F-2A7DF7AFA9B6}")
  // A new list holding the effect tree and the output effect tree.
  virtual Ref<IInterfaceList> GetTreeList() = 0;
  virtual Ref<IBitmapFXTree> GetEffectTree() = 0;
  virtual Ref<IBitmapFXTree> GetOutputEffectTree() = 0;
};

class IBitmapFXData : public IInterface {
  OST_INTERFACE(IInterface, "{50C09460-A39E-4814-8C38-D91753CCE2BA}")
  virtual Ref<IProperty> GetBitmapFXProperty() = 0;
  // Switch of the first effect tree; the output tree applies regardless.
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool value) = 0;
};

// Stored form, version 1, after the property header: a sub-chunk holding the effect tree (a whole
// nested effect-tree file), then one holding the output effect tree.
class TBitmapFXBaseEditorProperty
    : public Implements<TProperty, IHasOwner, IBitmapFXDataLink, IBitmapFXEditorProperty> {
  OST_CLASS(TBitmapFXBaseEditorProperty, TProperty)

 public:
  // Both trees come from the interface factory.
  TBitmapFXBaseEditorProperty();

  TGUID GetItemGUID() override { return TGUID{"{382DC3BB-8577-40FA-AD2F-F5F8B44E62DE}"}; }
  std::int32_t GetVersion() const override { return 1; }
  Ref<IGUIDList> GetDependencies() override { return nullptr; }
  // Any exception answers False.
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
  // Both trees are emptied first; on an error the trees keep what was read so far.
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;

  // IProperty through the editor interface as well.
  bool SaveToZirpStream(IZirpStream& stream) override { return TProperty::SaveToZirpStream(stream); }
  bool LoadFromZirpStream(IZirpStream& stream) override { return TProperty::LoadFromZirpStream(stream); }
  Ref<IProperty> Clone() override { return TProperty::Clone(); }
  void Assign(const Ref<IProperty>& source) override { TProperty::Assign(source); }
  void ResetToDefaults() override { TProperty::ResetToDefaults(); }
  Ref<IChangeNotifier> GetChangeNotifier() override { return TProperty::GetChangeNotifier(); }
  void Changed() override { TProperty::Changed(); }

  // The picture object that embeds the data object; nil without one.
  Ref<IInterface> GetOwner() override;
  void SetOwner(const Ref<IInterface>&) override {}
  TBitmapFXData* GetData() override { return data_; }
  void SetData(TBitmapFXData* value) override { data_ = value; }
  Ref<IInterfaceList> GetTreeList() override;
  Ref<IBitmapFXTree> GetEffectTree() override { return effectTree_; }
  Ref<IBitmapFXTree> GetOutputEffectTree() override { return outputEffectTree_; }

 private:
  Ref<IBitmapFXTree> effectTree_;
  Ref<IBitmapFXTree> outputEffectTree_;
  TBitmapFXData* data_ = nullptr;
};

// Lives inside a picture object (its controller), which answers IBitmapFXData through it.
class TBitmapFXData : public Implements<TAggregatedObject, IBitmapFXData> {
  OST_CLASS(TBitmapFXData, TAggregatedObject)

 public:
  // Makes the editor property and makes it the owner of its two trees, so that effects reach the
  // picture object and its document up the owner chain.
  explicit TBitmapFXData(IInterface* controller);
  // Clears the trees' owners and the property's link to this object; a property still referenced
  // elsewhere lives on without it.
  ~TBitmapFXData() override;

  Ref<IProperty> GetBitmapFXProperty() override { return property_; }
  bool GetEnabled() override { return enabled_; }
  void SetEnabled(bool value) override { enabled_ = value; }

 private:
  Ref<IProperty> property_;
  bool enabled_ = true;
};

// Kinds and roots of a preset descriptor (other numbers than those of TBitmapFXResourceInfoV1).
inline constexpr std::uint8_t pkNone = 0, pkMask = 1, pkEffect = 2, pkFrame = 3, pkImage = 4;
inline constexpr std::uint8_t prLocal = 0, prApp = 1, prUser = 2, prGlobal = 3;

// Names an effect resource file by its kind and root folder. Stored form: one sub-chunk holding
// FileName (string), Kind (byte), Root (byte) and, only for a local file (Root 0), Path (string).
class TPresetDescriptor : public Implements<TInterfaceImp, IZirpStreamable> {
  OST_CLASS(TPresetDescriptor, TInterfaceImp)

 public:
  // The effect folders of the named-folder service.
  TPresetDescriptor();
  explicit TPresetDescriptor(TBitmapFXFolders folders) : folders_(std::move(folders)) {}

  // The root's folder followed by the kind folder; "/" when Kind or Root is 0.
  std::string GetFolder() const;
  std::string GetFullFileName() const;
  std::string GetFileName() const;
  void SetFullFileName(const std::string& fileName);
  // A new file name in the same folder.
  void SetFileNameInFolder(const std::string& name);
  // Kind and Root of the first of the twelve effect kind folders that Folder is (without regard to
  // case); 0 and 0 for any other folder.
  void SetFolder(const std::string& folder);
  // The name of the preset's section in translation files: Path (local files only), FileName, the
  // root suffix (".local", ".shipped", ".user", ".global") and the kind suffix (".x", ".mask",
  // ".effect", ".frame", ".image").
  std::string ToString() const;

  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;

  std::string FileName;
  std::uint8_t Kind = pkNone;
  std::uint8_t Root = prLocal;
  std::string Path;

 private:
  TBitmapFXFolders folders_;
};

}  // namespace ost
