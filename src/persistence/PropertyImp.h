// The property-object classes. Copying, cloning and resetting all go through the object's own
// stream form, so a descendant writes its stream code once:
//   TCustomProperty     notifier, Assign / Clone / ResetToDefaults by stream; counted by default
//   TProperty           a versioned header sub-chunk in front of the data (SaveData / LoadData)
//   TObjectProperty     the same, owned and freed by the object that holds it
//   TContainedProperty  lives inside another object and answers interface queries on its behalf
//
// Stored form of a TProperty: a sub-chunk without identifier holding Version (32-bit), in which a
// newer writer may put more header fields, then what SaveData writes.
#pragma once

#include <memory>

#include "framework/InterfaceImp.h"
#include "persistence/PropertyInt.h"

namespace ost {

class TCustomProperty
    : public Implements<TSwitchableReference, IProperty, IUsedFiles, IItemGUID, IPropertyNotify, IPropertyReserved> {
  OST_CLASS(TCustomProperty, TSwitchableReference)

 public:
  // Takes a new notifier from the interface factory.
  TCustomProperty();

  // Nothing is written or read here; True.
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
  Ref<IGUIDList> GetDependencies() override;
  // A new object of the own class (counted) assigned from this one.
  Ref<IProperty> Clone() override;
  // Source saves itself into a memory stream and this object loads itself from it; nothing changes
  // when Source's saving fails or Source is nil.
  void Assign(const Ref<IProperty>& source) override;
  // Assigns from a new object of the own class, which holds the defaults.
  void ResetToDefaults() override;
  Ref<IChangeNotifier> GetChangeNotifier() override { return notifier_; }
  void Changed() override;
  void NotifyChanged(void* param, const Ref<IInterface>& sender) override;
  // A new empty list; descendants that refer to files give theirs.
  Ref<IStringList> GetUsedFiles() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  void SetItemGUID(const TGUID& guid) override;
  // Raises EAbstractError: descendants that carry an item GUID answer it.
  TGUID GetItemGUID() override;
  void Reserved() override {}

  bool DefaultRefCounted() const override { return true; }

 protected:
  // A new counted object of the own class made by its parameterless constructor; raises
  // EAbstractError for a class that cannot be made so.
  Ref<IProperty> NewOfOwnClass() const;

 private:
  Ref<IChangeNotifier> notifier_;
};

// The versioned header in front of a TProperty's data. Descendants of TProperty may use a header
// class of their own with more fields (GetHeaderClass), written and read by their header operations.
class TPropertyHeader : public TObject {
  OST_CLASS(TPropertyHeader, TObject)

 public:
  std::int32_t Version = 0;
};

class TProperty : public TCustomProperty {
  OST_CLASS(TProperty, TCustomProperty)

 public:
  // The header (Version = GetVersion), then SaveData. False when the header could not be written.
  bool SaveToZirpStream(IZirpStream& stream) override;
  // The header, then LoadData, which sees the stored version in the header. False when the header
  // could not be read (the data are then not read).
  bool LoadFromZirpStream(IZirpStream& stream) override;

  virtual TClass GetHeaderClass() const { return TPropertyHeader::StaticClass(); }
  // The layout version this class writes; 0 here.
  virtual std::int32_t GetVersion() const { return 0; }
  virtual void InitHeader(TPropertyHeader& header);
  // Read the header sub-chunk (leaving it at its end, past fields a newer writer added) / write it.
  // Any exception inside answers False.
  virtual bool ReadHeader(IZirpStream& stream, TPropertyHeader& header);
  virtual bool WriteHeader(IZirpStream& stream, TPropertyHeader& header);
  virtual bool LoadData(IZirpStream& stream, TPropertyHeader& header);
  virtual bool SaveData(IZirpStream& stream, TPropertyHeader& header);

 private:
  TOwned<TPropertyHeader> NewHeader() const;
};

// A property owned by the object that holds it and freed by that owner.
class TObjectProperty : public TProperty {
  OST_CLASS(TObjectProperty, TProperty)

 public:
  bool DefaultRefCounted() const override { return false; }
};

// A property inside another object (the controller). Queries it cannot answer itself go on through
// the aggregated helper: to the implementor, then the implementor's IControlledImplementation or the
// controller's IControlledInterface. IControlledImplementation and IControlledInterface themselves
// are answered by the helper, whose counting goes to the controller. Controller and implementor are
// held without counted references.
class TContainedProperty : public TProperty {
  OST_CLASS(TContainedProperty, TProperty)

 public:
  // Without controller and implementor (a class reference makes it so; ResetToDefaults uses it).
  TContainedProperty();
  TContainedProperty(IInterface* controller, IInterface* implementor);
  ~TContainedProperty() override;

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  // A new object of the own class with the same controller and implementor, assigned from this one.
  Ref<IProperty> Clone() override;

  TControlledImplementedInterfaceImp* Contained() const { return contained_.get(); }
  IInterface* Controller() const { return controller_; }
  IInterface* Implementor() const { return implementor_; }

 protected:
  // Replaces the helper by one for Controller and Implementor.
  void SetContainer(IInterface* controller, IInterface* implementor);

 private:
  IInterface* controller_ = nullptr;
  IInterface* implementor_ = nullptr;
  std::unique_ptr<TControlledImplementedInterfaceImp> contained_;
};

// The first GUID of the property's dependencies; False (and the null GUID) when Property is nil or
// depends on nothing.
bool GetFirstPropertyGUID(const Ref<IProperty>& property, TGUID& guid);

}  // namespace ost
