// A small container kind for the metadata framework's tests: a ".note" file's text, kept raw and
// parsed into the list "Notiz" (tag "Text"), with counters that show when it loads and parses; its
// creator; and an owner that answers IFileReferences.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "framework/FileReferencesInt.h"
#include "framework/StringListImp.h"
#include "persistence/metadata/MetaDataImp.h"

namespace ost::test {

inline constexpr TGUID kNoteContainerGUID{"{5B0C7E21-8F3A-4D6B-9C2E-7A1B3C4D5E6F}"};

class TNoteContainer : public TParseMetaDataContainer {
  OST_CLASS(TNoteContainer, TParseMetaDataContainer)

 public:
  bool LoadFromFile(const std::string& fileName) override {
    const TSectionLock lock = LockSection();
    TParseMetaDataContainer::LoadFromFile(fileName);
    ++Loads;
    std::ifstream in(fileName, std::ios::binary);
    Raw = in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
    loadState_ = in && !Raw.empty() ? kMetaDataLoaded : kMetaDataLoadFailed;
    return loadState_ == kMetaDataLoaded;
  }
  void Parse() override {
    ++Parses;
    if (Raw.empty()) return;
    const Ref<TMetaDataTagList> list = Make<TMetaDataTagList>("Notiz");
    list->AddTag("Text", Raw);
    tagLists_->Add(Ref<IInterface>(static_cast<IMetaDataTagList*>(list.get())));
  }
  bool SaveToZirpStream(IZirpStream& stream) override {
    return SaveStateAndData(stream, [&] { stream.WriteString(Raw); });
  }
  bool LoadFromZirpStream(IZirpStream& stream) override {
    return LoadStateAndData(stream, [&] {
      Raw = stream.ReadString();
      return true;
    });
  }

  std::string Raw;
  int Loads = 0;
  int Parses = 0;
};

class TNoteCreator : public TMetaDataCreator {
  OST_CLASS(TNoteCreator, TMetaDataCreator)

 public:
  TGUID GetGUID() override { return kNoteContainerGUID; }
  bool AcceptsFile(const std::string& fileName) override {
    return fileName.size() > 5 && fileName.ends_with(".note");
  }
  Ref<IMetaDataContainer> CreateContainer() override {
    return Ref<IMetaDataContainer>(static_cast<IMetaDataContainer*>(New<TNoteContainer>()));
  }
};

// An object that owns metadata: it answers its file name and nothing else of IFileReferences.
class TFileOwner : public Implements<TInterfacedObject, IFileReferences> {
  OST_CLASS(TFileOwner, TInterfacedObject)

 public:
  explicit TFileOwner(std::string fileName = "") : FileName(std::move(fileName)) {}
  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& name) override { FileName = name; }
  Ref<IStringList> GetFileNames() override { return nullptr; }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  Ref<IStringList> GetStoredFileNames() override { return nullptr; }
  std::string GetStoredFileName() override { return FileName; }
  void AddFileName(const std::string&) override {}
  std::int32_t GetFileCount() override { return FileName.empty() ? 0 : 1; }
  Ref<IStringList> GetAllFileNames() override { return nullptr; }

  std::string FileName;
};

// The object behind a container reference, as its class.
template <class T>
T* ContainerObject(const Ref<IInterface>& container) {
  const Ref<ISelf> self = container.As<ISelf>();
  return self ? dynamic_cast<T*>(self->GetSelf()) : nullptr;
}

}  // namespace ost::test
