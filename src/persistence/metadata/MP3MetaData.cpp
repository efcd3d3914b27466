/*
 * Implements the MP3 container: LoadFromFile reads the file's ID3v1 tags into tagData_, the stored
 * form wraps tagData_ in the load-state record, and Parse turns each tag category that has tags
 * into a tag list named after the category.
 */
#include "persistence/metadata/MP3MetaData.h"

#include "persistence/FileAccessTools.h"
#include "platform/StringUtils.h"

namespace ost {

bool TMP3MetaDataContainer::LoadFromFile(const std::string& fileName) {
  const TSectionLock lock = LockSection();
  // The base stores the name and clears the lists; with the state set below, IsParsed turns False,
  // so the next lookup parses the new tags.
  TParseMetaDataContainer::LoadFromFile(fileName);
  const bool read = tagData_.ReadFromFile(fileName, {kSoundTagID3v1});
  // A failed read drops any partial categories, so a container in state 2 shows no tags.
  if (!read) tagData_.Categories.clear();
  loadState_ = read ? kMetaDataLoaded : kMetaDataLoadFailed;
  return read;
}

bool TMP3MetaDataContainer::SaveToZirpStream(IZirpStream& stream) {
  return SaveStateAndData(stream, [&] { tagData_.SaveToZirpStream(stream); });
}

bool TMP3MetaDataContainer::LoadFromZirpStream(IZirpStream& stream) {
  const TSectionLock lock = LockSection();
  tagData_.Categories.clear();
  return LoadStateAndData(stream, [&] { return tagData_.LoadFromZirpStream(stream); });
}

void TMP3MetaDataContainer::Parse() {
  const TSectionLock lock = LockSection();
  tagLists_->Clear();
  for (const TSoundTagCategory& category : tagData_.Categories) {
    if (category.Tags.empty()) continue;
    const Ref<TMetaDataTagList> list = Make<TMetaDataTagList>(category.Name);
    for (const TSoundTag& tag : category.Tags) list->AddTag(tag.Name, tag.Value);
    tagLists_->Add(Ref<IInterface>(static_cast<IMetaDataTagList*>(list.get())));
  }
}

bool TMP3MetaDataCreator::AcceptsFile(const std::string& fileName) {
  return LowerCase(ExtractNameExt(fileName)) == ".mp3";
}

Ref<IMetaDataContainer> TMP3MetaDataCreator::CreateContainer() {
  return Ref<IMetaDataContainer>(static_cast<IMetaDataContainer*>(New<TMP3MetaDataContainer>()));
}

}  // namespace ost
