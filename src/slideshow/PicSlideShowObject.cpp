/*
 * Picture slide-show objects built on two bitmap object bases through the TPictureFileObject
 * template, which adds one stored file name and everything tied to it. It locates the file through
 * the show or the program, writes the name in its own sub-chunk and reads it and legacy metadata
 * from old documents. It also draws a cached placeholder text when the picture is missing and adds
 * a benchmarked file-load step to staged initialization. TExtPicSlideShowObject loads with
 * orientation correction, scales the picture and runs its effect trees; the component forwards
 * duration and track to its owner. Registration adds the three classes with transitions and text
 * objects, and unregistration removes them in reverse order.
 */
#include "slideshow/PicSlideShowObject.h"

#include <algorithm>
#include <atomic>

#include "framework/ErrorCounterInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32Text.h"
#include "imaging/Bitmap32Tools.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/metadata/JpegMetaDataInt.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/Benchmark.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/TransitionPlugin.h"

namespace ost {

namespace {

// Read by every picture's SetFileName; stored atomically, it starts true.
std::atomic<bool> readMetaDataOnFileNameChange{true};

// Step identifiers of the staged initialization; each is its level.
constexpr std::int32_t kStepLoadFile = 1;
constexpr std::int32_t kLoadFileCost = 500;  // ms, until the benchmark knows better
constexpr const char* kBenchLoadFile = "LoadFile";

// The last stored document version whose picture records carry the legacy metadata block, and the
// last one whose block holds no segments.
constexpr std::int32_t kVersionLegacyMetaData = 775;
constexpr std::int32_t kVersionEmptyLegacyMetaData = 768;

// A one-entry list, used by the file-name getters below.
Ref<IStringList> ListOf(const std::string& name) {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  list->Add(name);
  return list;
}

// The 8-bit form of a stored text: each character below 256 is one byte, others become "?".
std::string ToBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = DecodeUtf8(text, pos);
    // Code points from kInvalidUtf8Base up become a byte again by subtracting that base;
    // DecodeUtf8 advances pos past each character.
    if (cp >= kInvalidUtf8Base) out += static_cast<char>(cp - kInvalidUtf8Base);
    else out += cp < 256 ? static_cast<char>(cp) : '?';
  }
  return out;
}

}  // namespace

bool GetReadMetaDataOnFileNameChange() { return readMetaDataOnFileNameChange.load(); }
void SetReadMetaDataOnFileNameChange(bool value) { readMetaDataOnFileNameChange.store(value); }

std::string ExtractStoredName(const std::string& name) {
  // The part after the last '/', '\\' or '|': "a/b|c.jpg" gives "c.jpg", and a name without any of
  // them gives itself.
  const std::size_t sep = name.find_last_of("/\\|");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

// ---- TPictureFileObject

template <class Base>
std::string TPictureFileObject<Base>::GetFileName() {
  std::string found;
  // An empty stored name is never looked up; otherwise the result is what the show's file search,
  // or the program-folder search when the object has no show, puts into found.
  if (fileName_.empty()) return found;
  if (TSlideShowBase* show = this->GetSlideShow()) {
    show->FindFile(fileName_, found);
  } else {
    ResolveProgramFile(fileName_, std::string(), found);
  }
  return found;
}

template <class Base>
void TPictureFileObject<Base>::SetFileName(const std::string& name) {
  // An unchanged name neither reloads metadata nor notifies.
  if (name == fileName_) return;
  fileName_ = name;
  if (GetReadMetaDataOnFileNameChange()) {
    if (TMetaData* metaData = this->MetaData()) {
      // Cleared first: a new file that cannot be found keeps nothing of the old file's data.
      metaData->Clear();
      metaData->LoadFromOwnerFile(true);
    }
  }
  this->NotifyChanged(40, nullptr);
}

template <class Base>
Ref<IStringList> TPictureFileObject<Base>::GetFileNames() {
  const std::string located = GetFileName();
  // Falls back to the stored name, so the list always has one entry, empty for an object without a
  // file.
  return ListOf(located.empty() ? fileName_ : located);
}

template <class Base>
void TPictureFileObject<Base>::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // Matches the stored or the located name; unlike SetFileName it reloads no metadata and sends no
  // notification.
  if (oldName == fileName_ || oldName == GetFileName()) fileName_ = newName;
}

template <class Base>
Ref<IStringList> TPictureFileObject<Base>::GetStoredFileNames() {
  return ListOf(fileName_);
}

template <class Base>
Ref<IStringList> TPictureFileObject<Base>::GetAllFileNames() {
  // Holds the located name, which is empty when the file cannot be found.
  return ListOf(GetFileName());
}

template <class Base>
std::string TPictureFileObject<Base>::GetHint() {
  const std::string located = GetFileName();
  return this->PluginClass()->GetCaption() + ": " + (located.empty() ? fileName_ : located);
}

template <class Base>
std::vector<std::string> TPictureFileObject<Base>::GetSupportedExtensions() {
  std::vector<std::string> list;
  for (const TPictureFormat& format : PictureFormats()) list.push_back("." + format.Extension);
  return list;
}

template <class Base>
std::string TPictureFileObject<Base>::GetFileFilter() {
  return GetPictureFormatFilter();
}

template <class Base>
void TPictureFileObject<Base>::AssignSettings(TSlideShowObject* source) {
  Base::AssignSettings(source);
  // The name is copied only from an object of exactly the same class.
  if (source && source->ClassType() == this->ClassType())
    fileName_ = static_cast<TPictureFileObject*>(source)->fileName_;
}

template <class Base>
bool TPictureFileObject<Base>::WriteToStream(IZirpStream& stream) {
  // Base data first, then the name in its own sub-chunk; ReadFromStream reads in the same order.
  if (!Base::WriteToStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteString(fileName_);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <class Base>
bool TPictureFileObject<Base>::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!Base::ReadFromStream(stream, header)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    fileName_ = stream.ReadString();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <class Base>
bool TPictureFileObject<Base>::ReadFromOldStream(IZirpStream& stream) {
  if (!Base::ReadFromOldStream(stream)) return false;
  try {
    // Old documents hold the name directly after the base data, without a sub-chunk.
    fileName_ = stream.ReadString();
    // Versions above kVersionLegacyMetaData end here; older ones follow with a flag byte, and flag
    // 1 means a legacy metadata block comes next.
    if (stream.GetFormatVersion() > kVersionLegacyMetaData) return true;
    // Metadata is loaded from the file first, so a legacy block with segments then overwrites it
    // in the containers that exist.
    if (TMetaData* metaData = this->MetaData()) metaData->LoadFromOwnerFile(true);
    oldMetaDataFlag_ = stream.ReadByte();
    return oldMetaDataFlag_ != 1 || ReadLegacyMetaData(stream);
  } catch (const std::exception&) {
    return false;
  }
}

template <class Base>
bool TPictureFileObject<Base>::ReadLegacyMetaData(IZirpStream& stream) {
  TReadSubChunkScope block(stream);
  TReadSubChunkScope segments(stream);
  // Both scopes are entered before this test; at kVersionEmptyLegacyMetaData or older, or with an
  // empty segments chunk, no string is read.
  if (stream.GetFormatVersion() <= kVersionEmptyLegacyMetaData || segments.ContentSize() == 0) return true;
  // All three are read whichever containers exist, so that each segment reaches its own kind.
  const std::string exif = ToBytes(stream.ReadString());
  const std::string iptc = ToBytes(stream.ReadString());
  const std::string comment = ToBytes(stream.ReadString());
  TMetaData* metaData = this->MetaData();
  if (!metaData) return true;
  if (const auto container = metaData->FindContainer<IExifMetaDataContainer>()) container->SetExifData(exif);
  if (const auto container = metaData->FindContainer<IIPTCMetaDataContainer>()) container->SetIPTCData(iptc);
  if (const auto container = metaData->FindContainer<IJPEGCommentMetaDataContainer>())
    container->SetCommentData(comment);
  return true;
}

template <class Base>
bool TPictureFileObject<Base>::LoadFile(std::int32_t width, std::int32_t height) {
  const std::string located = GetFileName();
  // Passes 0 where the extended picture passes its orientation correction.
  return this->LoadPicture(width, height, located.empty() ? fileName_ : located, 0);
}

template <class Base>
bool TPictureFileObject<Base>::PrepareBitmap(const Ref<IBitmap32>& target) {
  const std::int32_t width = target ? target->GetWidth() : 0;
  const std::int32_t height = target ? target->GetHeight() : 0;
  // False only when the load failed while the load state still reads ok.
  return LoadFile(width, height) || this->GetLoadState() != kLoadStateOk;
}

template <class Base>
std::string TPictureFileObject<Base>::GetPlaceholderText() {
  if (fileName_.empty())
    return "Diesem Bild ist keine Datei zugeordnet. Klicken Sie in den Eigenschaften des Bildes auf das "
           "Ordnersymbol und wählen Sie eine neue Datei aus.";
  const std::string located = GetFileName();
  if (!located.empty()) return ExtractStoredName(located);
  // The file that is missing is named as the list holds it, its folder included: the bare name would
  // not tell the user where to look.
  return Format("Dieses Bild ist der Datei %s zugeordnet, die nicht gefunden werden konnte. Sie können die "
                "Datei suchen. Öffnen Sie dazu einfach das Menü \"Assistenten\" und wählen Sie dann "
                "\"Dateien wiederfinden\".",
                {fileName_});
}

template <class Base>
std::unique_ptr<typename TPictureFileObject<Base>::TPlaceholderText> TPictureFileObject<Base>::MakePlaceholderText(
    const TRect& r, const TRect& clip) {
  // Rect, clip and file name are kept as the key that PaintPlaceholderRect compares before reusing
  // this text.
  auto made = std::make_unique<TPlaceholderText>();
  made->Rect = r;
  made->Clip = clip;
  made->FileName = fileName_;
  constexpr std::uint32_t kFlags = kDTCenter | kDTWordBreak;
  const std::string text = GetPlaceholderText();
  const TFont font;
  // Ten pixels in from each side; PaintPlaceholderRect skips rectangles 20 pixels wide or less.
  TRect box{r.Left + 10, r.Top, r.Right - 10, r.Bottom};
  try {
    // Centres the text vertically: a 200-pixel-high rectangle with 40 pixels of text moves the box
    // down 80.
    const std::int32_t shift = ((r.Bottom - r.Top) - MeasureText(font, text, kFlags, box.Right - box.Left).cy) / 2;
    box.Top += shift;
    box.Bottom += shift;
    // The text is cut at its box and at the target's clip; the outline reaches one pixel further.
    const TRect area = IntersectRect(box, TRect{clip.Left - 1, clip.Top - 1, clip.Right + 1, clip.Bottom + 1});
    // Nothing visible: Face stays empty and painting draws no text.
    if (area.IsEmpty()) return made;
    TBitmap32 face(area.Right - area.Left, area.Bottom - area.Top);
    face.Clear(0);
    // The box in the face bitmap's coordinates, where the text is drawn in opaque white on a clear
    // background.
    const TRect inFace{box.Left - area.Left, box.Top - area.Top, box.Right - area.Left, box.Bottom - area.Top};
    DrawTextOnBitmap32(face, font, inFace, text, 0xFFFFFFFF, kFlags);
    // Only the characters' own pixels are kept: a clear pixel changes nothing where it is drawn, and
    // the box reaches far beyond a few lines of text.
    TRect used{face.Width(), face.Height(), 0, 0};
    for (int y = 0; y < face.Height(); ++y) {
      const TColor32* row = face.ScanLine(y);
      for (int x = 0; x < face.Width(); ++x)
        if ((row[x] >> 24) != 0)
          used = {std::min(used.Left, x), std::min(used.Top, y), std::max(used.Right, x + 1),
                  std::max(used.Bottom, y + 1)};
    }
    if (used.IsEmpty()) return made;
    // Top-left corner of the trimmed text in target coordinates.
    made->At = {area.Left + used.Left, area.Top + used.Top};
    made->Face.SetSize(used.Right - used.Left, used.Bottom - used.Top);
    made->Face.Draw(0, 0, used, face);
    made->Outline.Assign(made->Face);
    TColor32* pixel = made->Outline.Bits();
    for (std::size_t i = 0, n = static_cast<std::size_t>(made->Outline.Width()) * made->Outline.Height(); i < n; ++i)
      pixel[i] &= 0xFF000000u;
    // Both layers are blended onto the target at full master alpha.
    for (TBitmap32* layer : {&made->Face, &made->Outline}) {
      layer->SetDrawMode(dmBlend);
      layer->SetCombineMode(cmMerge);
      layer->SetMasterAlpha(255);
    }
  } catch (const Exception&) {
    // Without a usable font the placeholder stays without its text; painting never fails for it.
    made->Face.Delete();
    made->Outline.Delete();
  }
  return made;
}

template <class Base>
void TPictureFileObject<Base>::PaintPlaceholderRect(TBitmap32& target, const TRect& r) {
  Base::PaintPlaceholderRect(target, r);
  // Only the base placeholder for rectangles too narrow for the 10-pixel insets or with no height.
  if (r.Right - r.Left <= 20 || r.Bottom <= r.Top) return;
  // Guards the cached text, which Reset also clears.
  const std::lock_guard<std::mutex> guard(placeholderLock_);
  const TPlaceholderText* kept = placeholderText_.get();
  // Rebuilt when the rectangle, the target's clip or the file name differs from the cached ones.
  if (!kept || kept->Rect != r || kept->Clip != target.ClipRect() || kept->FileName != fileName_) {
    placeholderText_.reset();
    placeholderText_ = MakePlaceholderText(r, target.ClipRect());
    kept = placeholderText_.get();
  }
  if (kept->Face.Empty()) return;
  constexpr int kOutline[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  // The outline is drawn at the eight one-pixel offsets and the face on top, giving a one-pixel
  // dark border.
  for (const auto& [dx, dy] : kOutline) target.Draw(kept->At.X + dx, kept->At.Y + dy, kept->Outline);
  target.Draw(kept->At.X, kept->At.Y, kept->Face);
}

template <class Base>
void TPictureFileObject<Base>::Reset() {
  Base::Reset();
  const std::lock_guard<std::mutex> guard(placeholderLock_);
  // The next paint builds the text anew.
  placeholderText_.reset();
}

template <class Base>
void TPictureFileObject<Base>::AddInitSteps(TObject* player, std::int32_t level) {
  Base::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = this->GetInitList();
  if (!list) return;
  // Added for the load-file level itself, or for all levels while the list has not yet reached
  // that level.
  if (level == kStepLoadFile || (level == kInitAllLevels && list->GetLevel() < kStepLoadFile)) {
    const Ref<IInterface> paths(this->ObjectInterface());
    // The file's size, found through the object's paths, picks the benchmark's estimate;
    // kLoadFileCost applies while the benchmark has none.
    const std::int64_t size = GetAccessFileSizeInPaths(fileName_, paths);
    const std::int32_t cost =
        GetGlobalBenchmark().EstimateTime(kBenchLoadFile, TFileSizeBenchmarkValue::Create(size), kLoadFileCost);
    list->Add({kStepLoadFile, kStepLoadFile, cost});
  }
}

template <class Base>
bool TPictureFileObject<Base>::InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t id) {
  // The base step runs for every id; only kStepLoadFile does work here.
  const bool inherited = Base::InitializeStep(target, player, id);
  if (id != kStepLoadFile) return inherited;
  // Timed and recorded against the file's size only when the load succeeds.
  if (this->TimedStep(
          kBenchLoadFile, [&] { return TFileSizeBenchmarkValue::Create(GetAccessFileSize(fileName_)); },
          [&] { return LoadFile(target ? target->GetWidth() : 0, target ? target->GetHeight() : 0); }))
    return true;
  ReportLoadFailure(player);
  return false;
}

// Explicit instantiations make this file's template members available for these two bases.
template class TPictureFileObject<TBaseBitmapSlideShowObject>;
template class TPictureFileObject<TBaseExtBitmapSlideShowObject>;

// ---- TExtPicSlideShowObject

void TExtPicSlideShowObject::GetFileDialogFilter(std::uint8_t flags, std::string& filter, const std::string&) {
  // Bit 0 of flags asks for the picture filter; otherwise the filter is empty.
  filter = (flags & 1) ? GetFileFilter() : std::string();
}

bool TExtPicSlideShowObject::LoadFile(std::int32_t width, std::int32_t height) {
  const std::string located = GetFileName();
  return LoadPicture(width, height, located.empty() ? GetStoredFileName() : located, GetOrientationCorrection());
}

bool TExtPicSlideShowObject::PrepareBitmap(const Ref<IBitmap32>& target) {
  const std::int32_t width = target ? target->GetWidth() : 0;
  const std::int32_t height = target ? target->GetHeight() : 0;
  // Without a loaded bitmap the result is only whether the load state differs from ok.
  if (!LoadFile(width, height) || !Bitmap()) return GetLoadState() != kLoadStateOk;
  // The width of the upright picture: the effect tree's sizes scale with what the shrinking leaves.
  const std::int32_t uprightWidth = std::max(Bitmap()->Width(), 1);
  // A negative resampler is raised to 0.
  const auto resampler = static_cast<std::uint8_t>(std::max(ShowResampler(true), 0));
  const bool scaled = ScaleForAnimation(TRect{0, 0, width, height}, resampler, BitmapSlot(), true);
  if (EffectData().GetEnabled() && Bitmap()) {
    // A 4000-pixel picture scaled to 1000 gives 0.25 times kEffectReferenceDpi; the output tree
    // scales by target width over 1024, so 2048 pixels give twice it.
    const float scale = static_cast<float>(Bitmap()->Width()) / static_cast<float>(uprightWidth);
    ApplyEffects(GetEffectTree(), scale * kEffectReferenceDpi);
    ApplyEffects(GetOutputEffectTree(), static_cast<float>(width) * kEffectReferenceDpi / 1024.0f);
  }
  return scaled || GetLoadState() != kLoadStateOk;
}

void TExtPicSlideShowObject::ReportLoadFailure(TObject* player) {
  const Ref<IErrorCounter> errors = QueryAs<IErrorCounter>(player ? player->ObjectInterface() : nullptr);
  if (!errors) return;
  const std::string name = GetStoredFileName();
  const std::string located = GetFileName();
  // A negative size is taken as a file that is not there; otherwise the file exists but did not
  // load. Both messages name the stored name.
  if (GetAccessFileSize(located.empty() ? name : located) < 0)
    errors->AddError(Format("Die Datei \"%s\" kann nicht gefunden werden.", {name}), 101, etWarning);
  else
    errors->AddError(Format("Die Datei \"%s\" kann nicht geladen werden.", {name}), 1002, etWarning);
}

// ---- TExtPicSlideShowObjectComponent

std::int32_t TExtPicSlideShowObjectComponent::GetDuration() {
  const Ref<IDuration> duration = QueryAs<IDuration>(owner_);
  // Without an owner offering IDuration the duration is 0, and SetDuration below does nothing.
  return duration ? duration->GetDuration() : 0;
}

void TExtPicSlideShowObjectComponent::SetDuration(std::int32_t value) {
  if (const Ref<IDuration> duration = QueryAs<IDuration>(owner_)) duration->SetDuration(value);
}

std::int32_t TExtPicSlideShowObjectComponent::GetTrack() { return owner_ ? owner_->GetTrack() : 0; }

void TExtPicSlideShowObjectComponent::AssignSettings(TSlideShowObject* source) {
  TExtPicSlideShowObject::AssignSettings(source);
  // The owner is shared only when the source is itself a component.
  if (auto* component = dynamic_cast<TExtPicSlideShowObjectComponent*>(source)) owner_ = component->owner_;
}

// ---- registration

namespace {

// The three picture classes, shared by registration and unregistration.
constexpr TClass (*kPictureClasses[])() = {&TPicSlideShowObject::StaticClass, &TExtPicSlideShowObject::StaticClass,
                                           &TExtPicSlideShowObjectComponent::StaticClass};

}  // namespace

void RegisterPicSlideShowObjectClasses() {
  // Pictures first, then transitions and text classes; unregistration undoes this in reverse.
  for (auto staticClass : kPictureClasses) RegisterClass(staticClass());
  // An extended picture stores its transition by class name; a new one carries the random one.
  RegisterTransitionClasses();
  // Picture lists hold text objects (captions) beside the pictures.
  RegisterTextSlideShowObjectClasses();
}

void UnregisterPicSlideShowObjectClasses() {
  UnregisterTextSlideShowObjectClasses();
  UnregisterTransitionClasses();
  for (auto staticClass : kPictureClasses) UnRegisterClass(staticClass());
}

}  // namespace ost
