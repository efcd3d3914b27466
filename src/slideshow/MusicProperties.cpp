/*
 * Holds the background-music settings of a slide-show document and moves them to and from a stream
 * and the file-reference interface. Save and Load handle the same fields in the same order after
 * the base properties. The stream's format version sets how wide the volume is, and the playlist
 * items sit inside a sub-chunk. The file-reference methods walk the playlist and use the document
 * set with SetShow to turn each stored name into the file the document finds.
 */
#include "slideshow/MusicProperties.h"

#include "framework/StringListImp.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/SlideShowInt.h"

namespace ost {

namespace {

// Documents of versions 1 to 771 store the music volume in one byte.
bool ByteMusicVolume(IZirpStream& stream) {
  // A version of 0 or less counts as current, so the volume then takes an int32; 771 is the last
  // version that uses one byte.
  const std::int32_t version = stream.GetFormatVersion();
  return version > 0 && version < 772;
}

}  // namespace

// The playlist is built here, so the other methods use playList_ without checking it for null.
TMusicProperties::TMusicProperties() : playList_(std::make_unique<TMusicPlayList>()) {}

bool TMusicProperties::IsActive() const { return MusicOn && MusicAllowed && playList_->Count() > 0; }

std::string TMusicProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TProperties::GetEditorFrameClassNames(),
                                {"TSlideShowPropertiesMusicPropertiesFrame", "TSlideShowPropertiesMusicEditorFrame"});
}

bool TMusicProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    // The base's fields come first, and Load reads them back in the same order; changing the order
    // on one side breaks the other.
    if (!TProperties::SaveToZirpStream(stream)) return false;
    stream.WriteBoolean(MusicOn);
    stream.WriteBoolean(MusicAllowed);
    stream.WriteInteger(EndFadeOut);
    stream.WriteBoolean(Loop);
    // Save also asks the stream's version, so writing into an old-format stream gives the byte
    // form; the cast keeps the low 8 bits, enough for 0..255.
    if (ByteMusicVolume(stream))
      stream.WriteByte(static_cast<std::uint8_t>(MusicVolume));
    else
      stream.WriteInteger(MusicVolume);
    stream.WriteBoolean(FollowShow);
    stream.WriteInteger(ObjectSoundFade);
    stream.WriteInteger(ObjectSoundMusicVolume);
    // The scope wraps only the playlist items; Close ends the sub-chunk before OwnObjectLists so
    // that field lies outside it.
    TWriteSubChunkScope chunk(stream);
    bool result = playList_->WriteItems(stream);
    chunk.Close();
    stream.WriteBoolean(OwnObjectLists);
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    MusicOn = stream.ReadBoolean();
    MusicAllowed = stream.ReadBoolean();
    EndFadeOut = stream.ReadInteger();
    Loop = stream.ReadBoolean();
    // The width must match the one Save chose for this version, or every later field is read from
    // the wrong offset.
    MusicVolume = ByteMusicVolume(stream) ? stream.ReadByte() : stream.ReadInteger();
    FollowShow = stream.ReadBoolean();
    ObjectSoundFade = stream.ReadInteger();
    ObjectSoundMusicVolume = stream.ReadInteger();
    bool result = true;
    {
      // The braces end the sub-chunk scope before the last field is read; Clear runs first so
      // loaded items replace the current ones instead of adding to them.
      TReadSubChunkScope chunk(stream);
      playList_->Clear();
      result = playList_->ReadItems(stream);
    }
    // The last field came later; a set stored without it keeps the default.
    if (!stream.EndOfStream()) OwnObjectLists = stream.ReadBoolean();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TMusicProperties::Located(const std::string& stored) const {
  std::string found;
  // Without a document or for an empty stored name, nothing is looked up and the result stays "".
  if (show_ && !stored.empty()) show_->FindFile(stored, found);
  return found;
}

Ref<IStringList> TMusicProperties::GetFileNames() {
  Ref<IStringList> names(Make<TInterfacedStringList>());
  for (int i = 0; i < playList_->Count(); ++i) {
    const std::string& stored = playList_->Item(i)->FileName;
    const std::string found = Located(stored);
    // An item the document cannot find is listed under its stored name.
    names->Add(found.empty() ? stored : found);
  }
  return names;
}

void TMusicProperties::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  for (int i = 0; i < playList_->Count(); ++i) {
    TMusicPlayListItem* item = playList_->Item(i);
    // An item matches by its stored name, or by the name the document finds for it; an empty
    // oldName only matches through the stored name.
    if (item->FileName == oldName || (show_ && !oldName.empty() && Located(item->FileName) == oldName))
      item->FileName = newName;
  }
}

Ref<IStringList> TMusicProperties::GetStoredFileNames() {
  Ref<IStringList> names(Make<TInterfacedStringList>());
  for (int i = 0; i < playList_->Count(); ++i) names->Add(playList_->Item(i)->FileName);
  return names;
}

}  // namespace ost
