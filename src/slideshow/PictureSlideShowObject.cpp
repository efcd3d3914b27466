/*
 * Builds one slide-show object out of three owned parts in parts_ (a picture, a caption text and a
 * sound) and makes them act as one. Interface queries are routed to the part that answers them,
 * and part changes are passed up as changes of this object. Drawing, preparing, metadata, file
 * references and streaming are handed to the parts in a fixed order. For playback, GetExpansion
 * builds a cached list with one parallel chapter holding independent copies of the parts, or a
 * merged collage when combined_ is set and nothing moves. FreeExpansion and AssignSettings drop
 * that cache.
 */
#include "slideshow/PictureSlideShowObject.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <limits>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/OwnerTools.h"
#include "framework/StringListImp.h"
#include "imaging/effects/BitmapFXInt.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectPropertyWrapper.h"
#include "slideshow/SoundHighPriorityEvents.h"
#include "slideshow/TextSlideShowObjectProperties.h"

namespace ost {

// True when the object can expand and either reports no readiness at all or reports that it is not
// ready yet.
bool PlaysThroughExpansion(TSlideShowObject* obj) {
  if (!Supports<IExpandable>(obj)) return false;
  Ref<IExpandedReady> ready = QueryAs<IExpandedReady>(obj);
  return !ready || !ready->IsExpandedReady();
}

namespace {

// Saturates to the int32 range, so 3,000,000,000 becomes 2,147,483,647. It is used for durations
// that are summed in 64 bits.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Puts Obj's interface Iid into *Out when Obj answers it.
HRESULT QueryPart(TSlideShowObject* obj, const TGUID& iid, void** out) {
  // The query goes to the part's own interface, so the answer comes from the part rather than from
  // this object. A null part gives E_NOINTERFACE.
  IInterface* intf = obj ? obj->ObjectInterface() : nullptr;
  return intf ? intf->QueryInterface(iid, out) : E_NOINTERFACE;
}

bool IsOneOf(const TGUID& iid, std::initializer_list<TGUID> iids) {
  return std::find(iids.begin(), iids.end(), iid) != iids.end();
}

// Calls Visit with every effect of Tree (at any depth) that refers to files.
void ForEachEffectWithFiles(const Ref<IBitmapFXTree>& tree, const std::function<void(const Ref<IFileReferences>&)>& visit) {
  // A null tree, or one that does not answer ITree, visits nothing.
  const Ref<ITree> t = tree ? Ref<IInterface>(tree).As<ITree>() : nullptr;
  std::vector<Ref<ITreeItemList>> pending;
  if (t && t->GetItems()) pending.push_back(t->GetItems());
  // Effect trees are shallow; the bound keeps a damaged cyclic tree from looping.
  for (std::size_t walked = 0; !pending.empty() && walked < 100000; ++walked) {
    const Ref<ITreeItemList> items = pending.back();
    pending.pop_back();
    // The walk is depth-first over an explicit stack. An item that refers to files and also has
    // children is visited, and its children are walked as well.
    for (int i = 0; items && i < items->GetCount(); ++i) {
      const Ref<ITreeItem> item = items->GetItem(i);
      if (!item) continue;
      if (const Ref<IFileReferences> files = Ref<IInterface>(item).As<IFileReferences>()) visit(files);
      if (item->HasChildren()) pending.push_back(item->GetChildren());
    }
  }
}

void AddAll(const Ref<IStringList>& to, const Ref<IStringList>& from) {
  // Does nothing when either list is null.
  for (int i = 0; to && from && i < from->GetCount(); ++i) to->Add(from->Get(i));
}

}  // namespace

// The parts are added to parts_ in the order picture, text, sound, and GetPart's indices follow
// that order. The caption starts empty and freely placed, with the rectangle from (0.1, 0.85) to
// (0.9, 0.95).
TPictureSlideShowObject::TPictureSlideShowObject() : parts_(MakeOwned<TSlideShowObjectList>(this, true)) {
  TOwned<TTextSlideShowObjectComponent> text = TTextSlideShowObjectComponent::CreateWithOwner(this);
  text->SetWideText("");
  text->SetPlacement(kPlacementFree);
  text->SetAlignment(2);
  text->SetPositionRect({0.1, 0.85, 0.9, 0.95});
  text->CreateDefaultTextEffect();
  TOwned<TExtPicSlideShowObjectComponent> picture(New<TExtPicSlideShowObjectComponent>(this));
  // BeforeDestruction and AssignSettings remove this dependency before the picture goes away or
  // changes.
  text->AddDependencyOn(picture.get());
  TOwned<TSoundSlideShowObjectComponent> sound(New<TSoundSlideShowObjectComponent>(this));
  picture_ = picture.get();
  text_ = text.get();
  sound_ = sound.get();
  // From here on parts_ holds the parts, and the raw pointers above point into it.
  parts_->AddObject(picture.detach());
  parts_->AddObject(text.detach());
  parts_->AddObject(sound.detach());
  // Overwrites any handler a part already had, so every part reports through PartChanged.
  for (int i = 0; i < parts_->GetCount(); ++i) ConnectPart(parts_->Item(i));
  // Needs picture_ to be set, because two of the property objects wrap the picture part.
  CreatePropertyObjects();
}

void TPictureSlideShowObject::CreatePropertyObjects() {
  IInterface* self = ObjectInterface();
  textProperty_ = Make<TSlideShowTextProperty>(self);
  soundSettingsProperty_ = Make<TSlideShowObjectSoundSettingsProperty>(self);
  // Transparency is edited on the picture part directly, not through this object.
  transparencyProperty_ = Make<TSlideShowObjectTransparencyProperty>(picture_->ObjectInterface());
  // The wrapper answers as this object and forwards the settings to the picture part. The property
  // object holds it without a reference: the object's wrapper list keeps it.
  const Ref<TBaseBitmapExtSlideShowObjectPropertyWrapper> wrapper =
      Make<TBaseBitmapExtSlideShowObjectPropertyWrapper>(self, picture_->ObjectInterface());
  AddPropertyWrapper(wrapper->ObjectInterface());
  bitmapProperties_ = Make<TBaseBitmapExtSlideShowObjectProperties>(self, wrapper->ObjectInterface());
}

// The property objects and the expansion are released before parts_. The caption's dependency is
// dropped while both parts still exist, and the raw pointers are nulled so that DoChange stops
// forwarding during the base's teardown.
void TPictureSlideShowObject::BeforeDestruction() {
  textProperty_ = nullptr;
  soundSettingsProperty_ = nullptr;
  transparencyProperty_ = nullptr;
  bitmapProperties_ = nullptr;
  expansion_.reset();
  if (text_ && picture_) text_->RemoveDependencyOn(picture_);
  picture_ = nullptr;
  text_ = nullptr;
  sound_ = nullptr;
  parts_.reset();
  Implements::BeforeDestruction();
}

void TPictureSlideShowObject::ConnectPart(TSlideShowObject* part) {
  // Called from the constructor and again after every stream read.
  part->OnChange = TSlideShowObjectChangeEvent::Of<&TPictureSlideShowObject::PartChanged>(this);
}

void TPictureSlideShowObject::PartChanged(TSlideShowObject* sender, std::int32_t, std::uint16_t kind, TObject*) {
  if (!OnChange) return;
  // Changes of the sound part are reported as changes of this object itself, while picture and
  // text changes name their part. The change tag is always this object's own.
  TObject* changed = sender == sound_ ? static_cast<TObject*>(this) : static_cast<TObject*>(sender);
  OnChange(this, GetChangeTag(), kind, changed);
}

// Interfaces in the three lists are answered by the caption, the picture or the sound. If that
// part lacks the interface, its failure is returned and the base is not asked.
HRESULT TPictureSlideShowObject::QueryInterface(const TGUID& iid, void** obj) noexcept {
  // The caption's; its editable text serves the caption's property object, which writes through
  // this object.
  if (IsOneOf(iid, {IMovableText::IID, ITextEffect::IID, ITextStyleFlags::IID, ITextFormat::IID,
                    ISlideShowTextAlignment::IID, IWideText::IID, ITextObject::IID, IStringText::IID,
                    ITextPathMode::IID, ITextPathTransformMode::IID, IEditableText::IID}))
    return QueryPart(text_, iid, obj);
  // The metadata are those of the picture's file.
  if (IsOneOf(iid, {IHasTransition::IID, IBaseBitmapSlideShowObjectProperties::IID, IPositionRect::IID,
                    IMovable::IID, IPanZoom::IID, ITransparency::IID, IStoredOrientation::IID, IBitmapFXData::IID,
                    IMetaData::IID}))
    return QueryPart(picture_, iid, obj);
  if (IsOneOf(iid, {ISlideShowSoundSettings::IID, ISoundObject::IID, ISoundDurationSource::IID, IMediaLength::IID,
                    ISetSoundFile::IID}))
    return QueryPart(sound_, iid, obj);
  // Every other interface goes to the base.
  return Implements::QueryInterface(iid, obj);
}

std::string TPictureSlideShowObject::GetName() {
  const std::string stored = picture_ ? picture_->GetStoredFileName() : std::string();
  // Without a stored picture file name, the base's name is used.
  return stored.empty() ? TSlideShowObject::GetName() : ExtractStoredName(stored);
}

TSlideShowObject* TPictureSlideShowObject::GetPart(std::int32_t index) {
  // Indices outside 0 to count minus 1 give null.
  return index >= 0 && index < parts_->GetCount() ? parts_->Item(index) : nullptr;
}

std::int32_t TPictureSlideShowObject::CompareParts(TSlideShowObject* a, TSlideShowObject* b) {
  // Only the picture is ordered before the caption. Pairs involving an object that is not a part,
  // and all other pairs, compare equal.
  if (parts_->IndexOf(a) < 0 || parts_->IndexOf(b) < 0) return 0;
  if (a == picture_ && b == text_) return -1;
  if (a == text_ && b == picture_) return 1;
  return 0;
}

bool TPictureSlideShowObject::IsStatic() {
  // Static means no part moves: the picture's pan-zoom and motion paths and the caption's motion
  // path each have at most one key. GetExpansion builds the collage only for a static object.
  return picture_->GetPanZoomPath().GetKeyCount() <= 1 && picture_->GetMotionPath().GetKeyCount() <= 1 &&
         text_->GetMotionPath().GetKeyCount() <= 1;
}

// ---- timing

std::int32_t TPictureSlideShowObject::MusicFade() {
  // Returns 0 when the object belongs to no slide show or the show has no music properties.
  auto* show = dynamic_cast<TSlideShow*>(GetSlideShow());
  TMusicProperties* music = show ? show->MusicProperties() : nullptr;
  return music ? music->ObjectSoundFade : 0;
}

// Example: with an inherited duration of 5000, a 7000 sound that sets the duration and a music
// fade of 500, the result is 7000 + 2*500 = 8000. If the duration does not come from the sound, it
// is 5000 + 1000 = 6000. A sound length of -1 falls back to the inherited value.
std::int32_t TPictureSlideShowObject::GetDuration() {
  const std::int32_t inherited = Implements::GetDuration();
  if (!sound_ || !sound_->HasSoundFile()) return inherited;
  std::int64_t d = sound_->GetSoundLength() == -1 ? inherited : sound_->GetSoundLength();
  if (!sound_->GetDurationFromSound()) d = inherited;
  if (sound_->GetFadeBackgroundMusic()) d += 2 * std::int64_t{MusicFade()};
  return Clamp32(d);
}

void TPictureSlideShowObject::SetDuration(std::int32_t value) {
  // Undoes GetDuration's fade padding: setting 8000 with a fade of 500 stores 7000. The result is
  // never below 0, and negative values pass through unchanged.
  if (sound_ && sound_->HasSoundFile() && sound_->GetFadeBackgroundMusic() && value >= 0)
    value = std::max(0, Clamp32(std::int64_t{value} - 2 * std::int64_t{MusicFade()}));
  Implements::SetDuration(value);
}

std::int32_t TPictureSlideShowObject::Play(TObject* player, bool /*finalCall*/) {
  // A player that answers ISoundPlayer supplies the clock. Otherwise the show start time is used,
  // so the whole duration remains.
  const Ref<ISoundPlayer> clock = player ? ObjectAs<ISoundPlayer>(player) : nullptr;
  return PlayAt(clock ? clock->GetTime() : GetShowStartTime());
}

std::int32_t TPictureSlideShowObject::PlayAt(std::int32_t playerTime) {
  SetPlayState(kPlayPlaying);
  // Returns the time left: 8000 + 1000 - 3000 = 6000 for a show start of 1000 and a player time of
  // 3000. The result goes negative once the player is past the end.
  return Clamp32(std::int64_t{GetDuration()} + GetShowStartTime() - playerTime);
}

// ---- drawing

bool TPictureSlideShowObject::PaintTo(const Ref<IBitmap32>& target) {
  // If the picture fails to paint, the caption is not painted at all.
  return picture_->PaintTo(target) && text_->PaintTo(target);
}

bool TPictureSlideShowObject::PrepareBitmap(const Ref<IBitmap32>& target) {
  // The picture is always prepared first. A caption without text does not count towards the
  // result.
  const bool picture = picture_->PrepareBitmap(target);
  if (!text_->HasText()) return picture;
  return picture && text_->PrepareBitmap(target);
}

bool TPictureSlideShowObject::IsPrepared() {
  // Mirrors PrepareBitmap: a caption without text needs no preparation.
  return picture_->IsPrepared() && (!text_->HasText() || text_->IsPrepared());
}

bool TPictureSlideShowObject::NeedsBackground(std::int32_t width, std::int32_t height) {
  return picture_->NeedsBackground(width, height);
}

void TPictureSlideShowObject::Unprepare() {
  Implements::Unprepare();
  picture_->Unprepare();
  text_->Unprepare();
}

void TPictureSlideShowObject::InvalidateLayoutFor(const Ref<IBitmap32>& target) {
  Implements::InvalidateLayoutFor(target);
  // Beyond the base, only the caption is told about the layout change.
  text_->InvalidateLayoutFor(target);
}

void TPictureSlideShowObject::DoChange(std::uint16_t kind, TObject* changedBy) {
  Implements::DoChange(kind, changedBy);
  // During construction and destruction the parts are not there.
  if (!picture_ || !text_ || !sound_) return;
  // Through the base, where every object answers it.
  for (int i = 0; i < parts_->GetCount(); ++i) parts_->Item(i)->DoChange(kind, changedBy);
}

void TPictureSlideShowObject::ClearMetaData() {
  Implements::ClearMetaData();
  for (int i = 0; i < parts_->GetCount(); ++i) parts_->Item(i)->ClearMetaData();
}

void TPictureSlideShowObject::AssignMetaData(TSlideShowObject* source) {
  // Only the picture's metadata are copied, and only from another object of this class. Copying
  // from itself does nothing.
  if (auto* other = dynamic_cast<TPictureSlideShowObject*>(source); other && other != this)
    picture_->AssignMetaData(other->picture_);
}

std::uint8_t TPictureSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                                   std::int32_t& valueType) {
  // Kinds 3 and 4 are answered by the picture alone, and the base is not asked.
  if (kind == 3 || kind == 4) return picture_->GetAttribute(kind, buffer, bufferSize, valueType);
  const std::uint8_t status = Implements::GetAttribute(kind, buffer, bufferSize, valueType);
  // For kind 2, when the base succeeds, its 16-bit word is ORed with each part's word. For
  // example, 0x0001 from the base and 0x0004 from the sound give 0x0005. A part whose query fails
  // is skipped.
  if (kind != 2 || status != 0) return status;
  std::uint16_t word = 0;
  std::memcpy(&word, buffer, 2);
  for (TSlideShowObject* part : {static_cast<TSlideShowObject*>(picture_), static_cast<TSlideShowObject*>(sound_),
                                 static_cast<TSlideShowObject*>(text_)}) {
    std::uint16_t partWord = 0;
    std::int32_t partType = 0;
    const Ref<IAttributes> attributes = QueryAs<IAttributes>(part);
    if (attributes && attributes->GetAttribute(2, &partWord, sizeof partWord, partType) == 0) word |= partWord;
  }
  // While combined_ is set, bit 0x08 is cleared after the merge, whatever the parts reported.
  if (combined_) word &= static_cast<std::uint16_t>(~0x08u);
  std::memcpy(buffer, &word, 2);
  return status;
}

Ref<IGUIDList> TPictureSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = Implements::GetSupportedProperties();
  // The pages are appended after the base's entries in this fixed order.
  for (const TGUID& page :
       {kPicturePropertyPage, kTextPropertyPage, kSoundPropertyPage, kTextTransparencyPropertyPage,
        TGUID{"{711E3216-C43B-48FA-8CBB-2D74FF03E4C6}"}, TGUID{"{11D6E03D-53D5-4E83-9AD6-4F637FB5965B}"},
        kTextMotionPropertyPage, kSoundPropertyPage2, TGUID{"{2CF628AA-1144-4E3B-86B0-A97C66758E85}"},
        TGUID{"{226274F8-89EA-4F6E-86B6-B47C748F184C}"}, TGUID{"{500574ED-9C5C-4FB3-8C73-FA9A69C50620}"}})
    list->Add(page);
  return list;
}

std::vector<TPropertyPageFrame> TPictureSlideShowObject::GetPropertyPageFrames() {
  std::vector<TPropertyPageFrame> pages;
  // The caption's frames come first. The text motion frame is pointed at this object so that it
  // edits through the composite.
  if (text_) pages = text_->GetPropertyPageFrames();
  for (TPropertyPageFrame& page : pages)
    if (page.FrameClassName == kTextMotionPropertyFrame) page.Object = this;
  if (picture_)
    for (TPropertyPageFrame& page : picture_->GetPropertyPageFrames()) pages.push_back({page.FrameClassName, this});
  if (sound_)
    for (TPropertyPageFrame& page : sound_->GetPropertyPageFrames()) pages.push_back(std::move(page));
  return pages;
}

void TPictureSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  // A null list is created on demand. The common page collects all four property objects, and each
  // other page only its own, before the base adds its sources.
  if (!list) list = Make<TIBaseMultiPropEditorSrcList>();
  const bool all = pageGUID == kCommonPropertyPage;
  if (pageGUID == kPicturePropertyPage || all) AddMultiPropEditorSource(list, bitmapProperties_);
  if (pageGUID == kTextPropertyPage || all) AddMultiPropEditorSource(list, textProperty_);
  if (pageGUID == kSoundPropertyPage || all) AddMultiPropEditorSource(list, soundSettingsProperty_);
  if (pageGUID == kTextTransparencyPropertyPage || all) AddMultiPropEditorSource(list, transparencyProperty_);
  Implements::AddPropertySources(pageGUID, list);
}

// ---- text flags

std::uint32_t TPictureSlideShowObject::GetAvailableFlags() { return text_->GetAvailableFlags() | 0x10; }
// Only the getter adds 0x10; the setter passes the value through unchanged.
void TPictureSlideShowObject::SetAvailableFlags(std::uint32_t value) { text_->SetAvailableFlags(value); }
std::uint32_t TPictureSlideShowObject::GetDefaultFlags() { return text_->GetDefaultFlags(); }
void TPictureSlideShowObject::SetDefaultFlags(std::uint32_t value) { text_->SetDefaultFlags(value); }

// ---- file references

void TPictureSlideShowObject::SetFileName(const std::string& name) {
  picture_->SetFileName(name);
  // Only the picture takes the name, while the display change is announced by this object with no
  // sender.
  NotifyChanged(kChangeDisplay, nullptr);
}

Ref<IStringList> TPictureSlideShowObject::GetFileNames() {
  // Names are collected into the picture's list, or into a new one if it returns none. The sound's
  // names follow when it has a file, then those of every file-referring effect in both effect
  // trees.
  Ref<IStringList> names = picture_->GetFileNames();
  if (!names) names = Make<TInterfacedStringList>();
  if (sound_->HasSoundFile()) AddAll(names, sound_->GetFileNames());
  for (const auto& tree : {picture_->GetEffectTree(), picture_->GetOutputEffectTree()})
    ForEachEffectWithFiles(tree, [&](const Ref<IFileReferences>& files) { AddAll(names, files->GetFileNames()); });
  return names;
}

Ref<IStringList> TPictureSlideShowObject::GetStoredFileNames() {
  Ref<IStringList> names = picture_->GetStoredFileNames();
  if (!names) names = Make<TInterfacedStringList>();
  if (sound_->HasSoundFile()) AddAll(names, sound_->GetStoredFileNames());
  for (const auto& tree : {picture_->GetEffectTree(), picture_->GetOutputEffectTree()})
    ForEachEffectWithFiles(tree,
                           [&](const Ref<IFileReferences>& files) { AddAll(names, files->GetStoredFileNames()); });
  return names;
}

Ref<IStringList> TPictureSlideShowObject::GetAllFileNames() {
  // Unlike the two methods above, this one adds no sound files. Effects that answer
  // IFileReferencesEx give all their names; the others give their plain file names.
  Ref<IStringList> names = picture_->GetAllFileNames();
  if (!names) names = Make<TInterfacedStringList>();
  for (const auto& tree : {picture_->GetEffectTree(), picture_->GetOutputEffectTree()})
    ForEachEffectWithFiles(tree, [&](const Ref<IFileReferences>& files) {
      const Ref<IFileReferencesEx> ex = Ref<IInterface>(files).As<IFileReferencesEx>();
      AddAll(names, ex ? ex->GetAllFileNames() : files->GetFileNames());
    });
  return names;
}

void TPictureSlideShowObject::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // Each reference compares Old with its own stored and located name, so only matching ones move.
  picture_->ReplaceFileName(oldName, newName);
  if (sound_->HasSoundFile()) sound_->ReplaceFileName(oldName, newName);
  for (const auto& tree : {picture_->GetEffectTree(), picture_->GetOutputEffectTree()})
    ForEachEffectWithFiles(tree, [&](const Ref<IFileReferences>& files) { files->ReplaceFileName(oldName, newName); });
}

void TPictureSlideShowObject::GetFileDialogFilter(std::uint8_t flags, std::string& filter, const std::string& param) {
  std::string pictures, sounds;
  // Bit 1 asks for picture filters and bit 2 for sound filters, and each part is asked with flag
  // 1. Both bits give the picture filter, a bar and the sound filter; with only sound filters, no
  // leading bar is added.
  if (flags & 1) picture_->GetFileDialogFilter(1, pictures, param);
  if (flags & 2) sound_->GetFileDialogFilter(1, sounds, param);
  filter = pictures;
  if (!sounds.empty()) filter += (filter.empty() ? "" : "|") + sounds;
}

// ---- expansion

namespace {

// Sets a copy's timing while it stands in no list. The copy names the composite's list only to find
// its document, it is none of its members, and each timing setter would look for it there, through
// a list as long as the show.
template <class F>
void SetTimingOutsideList(TSlideShowObject& copy, F&& set) {
  TSlideShowObjectList* list = copy.OwnerList();
  copy.SetOwnerList(nullptr);
  set();
  copy.SetOwnerList(list);
}

}  // namespace

TOwned<TExtPicSlideShowObject> TPictureSlideShowObject::ExpandPicture(std::int32_t track) {
  // Without a stored picture file name there is no picture copy, and GetExpansion then does not
  // advance the track.
  if (picture_->GetStoredFileName().empty()) return {};
  TOwned<TExtPicSlideShowObject> copy(New<TExtPicSlideShowObject>());
  {
    // The copy takes the part's metadata below; reading the file again here would be wasted work.
    const bool reread = GetReadMetaDataOnFileNameChange();
    // TRestore puts the flag back when the block ends, even if a call inside it throws.
    SetReadMetaDataOnFileNameChange(false);
    struct TRestore {
      bool value;
      ~TRestore() { SetReadMetaDataOnFileNameChange(value); }
    } restore{reread};
    // The owner list is set before the settings are copied so the copy can find its document; the
    // copy is not added to that list.
    copy->SetOwnerList(OwnerList());
    copy->AssignSettings(picture_);
    // The copy is of another class than the part: the file name is not taken by AssignSettings.
    copy->SetFileName(picture_->GetStoredFileName());
  }
  SetTimingOutsideList(*copy, [&] {
    copy->SetTrack(track);
    copy->SetRunID(GetRunID());
    // This is the composite's duration, which already includes any music fade padding.
    copy->SetDuration(GetDuration());
  });
  // The metadata are assigned after the file name was set with reading turned off, so the copy
  // holds the part's metadata.
  copy->AssignMetaData(picture_);
  copy->SetStayVisible(GetStayVisible());
  return copy;
}

TOwned<TSoundSlideShowObject> TPictureSlideShowObject::ExpandSound(std::int32_t track) {
  if (!sound_->HasSoundFile()) return {};
  TOwned<TSoundSlideShowObject> copy(New<TSoundSlideShowObject>());
  copy->SetOwnerList(OwnerList());
  copy->AssignSettings(sound_);
  SetTimingOutsideList(*copy, [&] {
    copy->SetTrack(track);
    copy->SetDurationFromSound(false);
    std::uint8_t endMode = sound_->GetEndMode();
    // A stop-at-end sound whose length set the composite's duration switches to play-on, because
    // the copy's duration is now set from the composite instead of from the sound. Other end modes
    // are kept.
    if (endMode == kSoundEndStop && sound_->GetDurationFromSound()) endMode = kSoundEndPlayOn;
    copy->SetEndMode(endMode);
    copy->SetRunID(GetRunID());
  });
  // The duration is set with the copy in its place: a sound that fades the music takes the show's
  // music fade into its duration, which it finds only through its list.
  copy->SetDuration(GetDuration());
  return copy;
}

TOwned<TTextSlideShowObjectComponent> TPictureSlideShowObject::ExpandCaption(std::int32_t track) {
  // A caption without text, or one that is disabled, is not expanded.
  if (!text_->HasText() || !text_->GetEnabled()) return {};
  TOwned<TTextSlideShowObjectComponent> copy =
      TTextSlideShowObjectComponent::CreateWithOwner(this, TTextSlideShowObjectPlayerComponent::StaticClass());
  if (!copy) return {};
  copy->AssignSettings(text_);
  copy->SetOwnerObject(this);
  // The copy depends on this composite, not on the caption part.
  copy->AddDependencyOn(this);
  copy->SetTrack(track);
  copy->SetRunID(GetRunID());
  copy->SetStayVisible(GetStayVisible());
  if (!copy->GetTextEffect()) copy->CreateDefaultTextEffect();
  // The part's text effect replaces the default one whenever the part has one.
  if (text_->GetTextEffect()) copy->SetTextEffect(text_->GetTextEffect());
  // A copy whose text is empty after assignment is dropped, which frees it.
  if (copy->GetText().empty()) return {};
  return copy;
}

namespace {

// The expanded objects are play copies: their changes are no edits of the document.
void Detach(TSlideShowObject* obj) {
  // Recurses into child lists so every nested copy loses its handler.
  obj->OnChange = {};
  if (TSlideShowObjectList* children = obj->GetChildObjectList())
    for (int i = 0; i < children->GetCount(); ++i) Detach(children->Item(i));
}

}  // namespace

TSlideShowObjectList* TPictureSlideShowObject::GetExpansion() {
  // Built once and cached until FreeExpansion or AssignSettings drops it.
  if (expansion_) return expansion_.get();
  expansion_ = MakeOwned<TSlideShowObjectList>(this, true);
  // The chapter carries the composite's offset, track, run, enabled state and duration. The copies
  // inside it take consecutive tracks starting at 0.
  TOwned<TParallelSlideShowObject> chapter(New<TParallelSlideShowObject>());
  chapter->SetOffset(GetOffset());
  chapter->SetTrack(GetTrack());
  chapter->SetRunID(GetRunID());
  chapter->SetEnabled(GetEnabled());
  chapter->SetDuration(GetDuration());
  TSlideShowObjectList* items = chapter->CreateItems();

  // Only copies that exist get a track: with no sound file, the picture gets 0 and the caption 1.
  std::int32_t track = 0;
  TOwned<TExtPicSlideShowObject> picture = ExpandPicture(track);
  if (picture) ++track;
  TOwned<TSoundSlideShowObject> sound = ExpandSound(track);
  if (sound) ++track;
  TOwned<TTextSlideShowObjectComponent> caption = ExpandCaption(track);
  TExtPicSlideShowObject* expandedPicture = picture.get();
  // Checked before the copies are detached into lists; expandedPicture keeps a raw pointer that
  // stays usable after the detach.
  const bool belowPicture = caption && caption->GetPlacement() == kPlacementBelowPicture;

  // A combined, static composite plays as one collage that carries the picture's transition,
  // background, blend, fit, pan-zoom and transparency. Otherwise the copies sit side by side in
  // the chapter.
  if (combined_ && IsStatic()) {
    TOwned<TMergeSlideShowObject> collage(New<TMergeSlideShowObject>());
    collage->SetDuration(GetDuration());
    TSlideShowObjectList* merged = collage->CreateItems();
    collage->FreeTransition();
    if (TTransitionPlugin* transition = picture_->GetTransition()) collage->SetTransition(transition->Clone());
    collage->SetPrescaleMode(picture_->UsesPrescaledBitmap() ? 1 : 0);
    collage->SetBackgroundColor(picture_->GetBackgroundColor());
    collage->SetBlendMode(picture_->GetStoredBlendMode());
    collage->SetFitMode(picture_->GetFitMode());
    collage->SetStayVisible(GetStayVisible());
    collage->GetPanZoomPath().Assign(picture_->GetPanZoomPath());
    // The transparency curve is copied only when it has keys.
    if (TTransparencyCurve* curve = picture_->GetTransparencyCurve(); curve && curve->GetKeyCount() > 0)
      collage->CreateTransparencyCurve()->AssignKeys(*curve);
    if (picture) {
      // The collage moves, fades and changes; the picture inside it only fills its place.
      picture->FreeTransition();
      picture->FreeTransparencyCurve();
      picture->SetPrescaleMode(0);
      picture->SetBackgroundColor(0);
      picture->ResetPanZoomPath();
      // A picture whose motion path has exactly one key keeps its position; any other key count
      // resets it.
      if (picture_->GetMotionPath().GetKeyCount() != 1) picture->ResetPosition();
      merged->AddObject(picture.detach());
    }
    if (caption) {
      caption->FreeTransparencyCurve();
      // A caption placed below the picture is tied to the picture copy in the same list.
      if (belowPicture && expandedPicture) caption->AddDependencyOn(expandedPicture);
      merged->AddObject(caption.detach());
    }
    items->AddObject(collage.detach());
  } else {
    if (picture) {
      // Outside a collage, the copy takes the prescale setting itself as mode 1 or 0.
      picture->SetPrescaleMode(picture_->UsesPrescaledBitmap() ? 1 : 0);
      items->AddObject(picture.detach());
    }
    if (caption) {
      if (belowPicture && expandedPicture) caption->AddDependencyOn(expandedPicture);
      items->AddObject(caption.detach());
    }
  }
  // The sound always goes last in the chapter and never inside the collage.
  if (sound) items->AddObject(sound.detach());
  Detach(chapter.get());
  expansion_->AddObject(chapter.detach());
  // Detach runs over the chapter's tree and then again over every member of the expansion list.
  for (int i = 0; i < expansion_->GetCount(); ++i) Detach(expansion_->Item(i));
  return expansion_.get();
}

void TPictureSlideShowObject::FreeExpansion() { expansion_.reset(); }

// ---- copies and streams

void TPictureSlideShowObject::AssignSettings(TSlideShowObject* source) {
  // The base settings are taken from any source, but parts are copied only from another object of
  // this class.
  Implements::AssignSettings(source);
  auto* other = dynamic_cast<TPictureSlideShowObject*>(source);
  if (!other || other == this) return;
  combined_ = other->combined_;
  FreeExpansion();
  // The dependency is dropped before the parts change and restored at the end. Each part's owner
  // link is set again after its settings are assigned.
  if (text_ && picture_) text_->RemoveDependencyOn(picture_);
  picture_->AssignSettings(other->picture_);
  picture_->SetCompositeOwner(this);
  text_->AssignSettings(other->text_);
  text_->SetOwnerObject(this);
  sound_->AssignSettings(other->sound_);
  sound_->SetComposite(this);
  text_->AddDependencyOn(picture_);
}

bool TPictureSlideShowObject::WriteToStream(IZirpStream& stream) {
  // The composite's data follow the base record in one sub-chunk: the combined flag byte, then
  // picture, caption and sound in that order, which ReadFromStream reads back.
  if (!Implements::WriteToStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(combined_ ? 1 : 0);
    if (!picture_->WriteToStream(stream) || !text_->WriteToStream(stream) || !sound_->WriteToStream(stream))
      return false;
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TPictureSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!Implements::ReadFromStream(stream, header)) return false;
  // Records of the first version hold the visible object's data alone.
  if (header.Version < 2) return true;
  try {
    TReadSubChunkScope chunk(stream);
    combined_ = stream.ReadByte() != 0;
    bool ok = true;
    for (TSlideShowObject* part : {static_cast<TSlideShowObject*>(picture_), static_cast<TSlideShowObject*>(text_),
                                   static_cast<TSlideShowObject*>(sound_)}) {
      TPropertyHeader partHeader;
      // Each part reads with its own current stream version.
      partHeader.Version = part->GetStreamVersion();
      ok = part->ReadFromStream(stream, partHeader);
      // Reading stops at the first part that fails, but the owner links and change handlers below
      // are still set.
      if (!ok) break;
    }
    picture_->SetCompositeOwner(this);
    text_->SetOwnerObject(this);
    sound_->SetComposite(this);
    for (int i = 0; i < parts_->GetCount(); ++i) ConnectPart(parts_->Item(i));
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- registration

void RegisterPictureSlideShowObject() {
  // Registers the caption's player component class, then the composite both as a class and as a
  // slide-show object class. Unregistering goes in reverse order.
  RegisterClass(TTextSlideShowObjectPlayerComponent::StaticClass());
  RegisterClass(TPictureSlideShowObject::StaticClass());
  RegisterSlideShowObjectClass(TPictureSlideShowObject::StaticClass());
}

void UnregisterPictureSlideShowObject() {
  UnregisterSlideShowObjectClass(TPictureSlideShowObject::StaticClass());
  UnRegisterClass(TPictureSlideShowObject::StaticClass());
  UnRegisterClass(TTextSlideShowObjectPlayerComponent::StaticClass());
}

}  // namespace ost
