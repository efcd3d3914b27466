/*
 * Implements the base property objects. TCustomProperty supplies stream hooks that do nothing,
 * makes new objects of its own class for cloning and for defaults, and passes change notices to a
 * notifier service it obtains when it is constructed. TProperty splits every save and load into a
 * header sub-chunk that holds the version, followed by the descendant's data. TContainedProperty
 * also answers the controlled-implementation interfaces through a helper built from its controller
 * and implementor.
 */
#include "persistence/PropertyImp.h"

#include "framework/StringListImp.h"

namespace ost {

// ---- TCustomProperty

TCustomProperty::TCustomProperty() : notifier_(GetService<IChangeNotifier>()) {}

bool TCustomProperty::SaveToZirpStream(IZirpStream&) { return true; }
bool TCustomProperty::LoadFromZirpStream(IZirpStream&) { return true; }

Ref<IGUIDList> TCustomProperty::GetDependencies() { return GetService<IGUIDList>(); }

// The object comes from the class's own Create. If it is not a TCustomProperty it is freed, and
// EAbstractError is raised.
Ref<IProperty> TCustomProperty::NewOfOwnClass() const {
  TObject* obj = ClassType()->Create();
  auto* property = dynamic_cast<TCustomProperty*>(obj);
  if (!property) {
    if (obj) obj->Free();
    throw EAbstractError();
  }
  // An owned class's fresh object is handed to counting: the answered reference is its only holder.
  return property->EnableRefCounting().As<IProperty>();
}

Ref<IProperty> TCustomProperty::Clone() {
  Ref<IProperty> copy = NewOfOwnClass();
  copy->Assign(Ref<IProperty>(this));
  return copy;
}

// A null source leaves the object unchanged; any other source is copied through CopyStreamable.
void TCustomProperty::Assign(const Ref<IProperty>& source) {
  if (source) CopyStreamable(*source, *this);
}

// The fresh object holds the defaults, so assigning from it restores every streamed field.
void TCustomProperty::ResetToDefaults() {
  const Ref<IProperty> defaults = NewOfOwnClass();
  Assign(defaults);
}

// A plain change notice passes a null parameter and a null sender to the notifier.
void TCustomProperty::Changed() { notifier_->Notify(nullptr, nullptr); }

void TCustomProperty::NotifyChanged(void* param, const Ref<IInterface>& sender) { notifier_->Notify(param, sender); }

Ref<IStringList> TCustomProperty::GetUsedFiles() { return Ref<IStringList>(Make<TInterfacedStringList>()); }

void TCustomProperty::ReplaceFileName(const std::string&, const std::string&) {}

void TCustomProperty::SetItemGUID(const TGUID&) {}

// Here GetItemGUID raises EAbstractError, while SetItemGUID ignores its argument.
TGUID TCustomProperty::GetItemGUID() { throw EAbstractError(); }

// ---- TProperty

TOwned<TPropertyHeader> TProperty::NewHeader() const {
  TOwned<TPropertyHeader> header = CreateOwnedAs<TPropertyHeader>(GetHeaderClass());
  if (!header) throw EAbstractError();
  return header;
}

void TProperty::InitHeader(TPropertyHeader& header) { header.Version = GetVersion(); }

// The header is a sub-chunk that holds only the version integer. Close ends it before SaveData
// writes behind it.
bool TProperty::WriteHeader(IZirpStream& stream, TPropertyHeader& header) {
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteInteger(header.Version);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

// A sub-chunk of at least 4 bytes gives the version from its start; a shorter one answers false
// before anything is read.
bool TProperty::ReadHeader(IZirpStream& stream, TPropertyHeader& header) {
  try {
    TReadSubChunkScope chunk(stream);
    // A header too short for its version would read the version out of the data behind it.
    if (chunk.ContentSize() < 4) return false;
    header.Version = stream.ReadInteger();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TProperty::LoadData(IZirpStream&, TPropertyHeader&) { return true; }
bool TProperty::SaveData(IZirpStream&, TPropertyHeader&) { return true; }

// InitHeader takes the version from GetVersion. SaveData runs only after the header was written,
// and LoadData gets the header that was read, so it can follow the stored version.
bool TProperty::SaveToZirpStream(IZirpStream& stream) {
  const TOwned<TPropertyHeader> header = NewHeader();
  InitHeader(*header);
  if (!WriteHeader(stream, *header)) return false;
  return SaveData(stream, *header);
}

bool TProperty::LoadFromZirpStream(IZirpStream& stream) {
  const TOwned<TPropertyHeader> header = NewHeader();
  if (!ReadHeader(stream, *header)) return false;
  return LoadData(stream, *header);
}

// ---- TContainedProperty

TContainedProperty::TContainedProperty() { SetContainer(nullptr, nullptr); }

TContainedProperty::TContainedProperty(IInterface* controller, IInterface* implementor) {
  SetContainer(controller, implementor);
}

TContainedProperty::~TContainedProperty() = default;

// Each call replaces the helper, so interfaces handed out earlier stay with the old one.
void TContainedProperty::SetContainer(IInterface* controller, IInterface* implementor) {
  controller_ = controller;
  implementor_ = implementor;
  contained_ = std::make_unique<TControlledImplementedInterfaceImp>(controller, implementor);
}

// Own interfaces come first. The two controlled interfaces are answered with the helper itself,
// which gets counted, and every other query goes to the helper.
HRESULT TContainedProperty::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (!obj) return E_NOINTERFACE;
  if (TProperty::QueryInterface(iid, obj) == S_OK) return S_OK;
  if (iid == IControlledImplementation::IID) {
    IControlledImplementation* helper = contained_.get();
    helper->_AddRef();
    *obj = helper;
    return S_OK;
  }
  if (iid == IControlledInterface::IID) {
    IControlledInterface* helper = contained_.get();
    helper->_AddRef();
    *obj = helper;
    return S_OK;
  }
  return contained_->QueryInterface(iid, obj);
}

// The container is set before counting starts and before Assign, so the copy answers through the
// same controller and implementor.
Ref<IProperty> TContainedProperty::Clone() {
  TObject* obj = ClassType()->Create();
  auto* property = dynamic_cast<TContainedProperty*>(obj);
  if (!property) {
    if (obj) obj->Free();
    throw EAbstractError();
  }
  property->SetContainer(controller_, implementor_);
  Ref<IProperty> copy = property->EnableRefCounting().As<IProperty>();
  copy->Assign(Ref<IProperty>(this));
  return copy;
}

// ---- helpers

bool GetFirstPropertyGUID(const Ref<IProperty>& property, TGUID& guid) {
  guid = GUID_NULL;
  if (!property) return false;
  const Ref<IGUIDList> list = property->GetDependencies();
  if (!list || list->GetCount() == 0) return false;
  guid = list->GetItem(0);
  return true;
}

}  // namespace ost
