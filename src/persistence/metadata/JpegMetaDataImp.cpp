/*
 * Reads the EXIF, IPTC and comment segments of a JPEG file into three kinds of metadata container
 * that share TJpegSegmentContainer's raw-data storage. The creator reads the segments once and
 * adds a container for each segment that holds data; each container's TakeSegments picks its own
 * segment. StoreRaw keeps the bytes, sets the load state and drops the built lists. Parse then
 * turns the raw bytes into tag lists under the container's lock, and the stored form is the load
 * state and the raw bytes.
 */
#include "persistence/metadata/JpegMetaDataImp.h"

#include <exception>
#include <vector>

#include "framework/FileTools.h"
#include "persistence/metadata/ExifReader.h"
#include "persistence/metadata/ExifTools.h"
#include "persistence/metadata/IptcReader.h"
#include "persistence/metadata/JpegSegments.h"
#include "persistence/metadata/MetaDataRegister.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// The image directory's date-time tag, read so that GetDisplayTagValue can offer it when the
// capture date is missing.
constexpr std::uint16_t kTagDateTime = 0x0132;

// A new list named Name holding Items, each with its caption.
Ref<IInterface> NewTagList(const std::string& name, const std::vector<TMetaTextItem>& items) {
  const Ref<TMetaDataTagList> list = Make<TMetaDataTagList>(name);
  for (const TMetaTextItem& item : items) {
    TMetaDataTag* tag = New<TMetaDataTag>(item.Name, item.Value);
    tag->Caption = item.Caption;
    list->Add(Ref<IInterface>(static_cast<IMetaDataTag*>(tag)));
  }
  return Ref<IInterface>(static_cast<IMetaDataTagList*>(list.get()));
}

// A segment holds data when it has more than its length word.
bool HasPayload(const std::string& segment) { return segment.size() > 2; }

// Reads the header segments of FileName; a file that cannot be read gives none.
TJpegMetaSegments ReadSegments(const std::string& fileName) {
  TJpegMetaSegments segments;
  // On failure the segments are reset, so nothing from a failed read is used.
  if (!ReadJpegMetaSegmentsFromFile(fileName, segments)) segments = {};
  return segments;
}

// Appends a container of kind T given its data from Segments, when Segment holds data.
template <class T>
void AppendContainer(const TJpegMetaSegments& segments, const std::string& segment, IInterfaceList& containers) {
  if (!HasPayload(segment)) return;
  const Ref<T> container = Make<T>();
  // Each container gets all segments and keeps only the one of its own kind.
  container->TakeSegments(segments);
  containers.Add(Ref<IInterface>(static_cast<IMetaDataContainer*>(container.get())));
}

}  // namespace

// ---- the shared raw data

bool TJpegSegmentContainer::SaveToZirpStream(IZirpStream& stream) {
  return SaveStateAndData(stream, [&] { stream.WriteAnsiString(raw_); });
}

bool TJpegSegmentContainer::LoadFromZirpStream(IZirpStream& stream) {
  // Cleared first, so a stream without data leaves the container empty rather than holding its old
  // bytes.
  raw_.clear();
  return LoadStateAndData(stream, [&] {
    raw_ = stream.ReadAnsiString();
    return true;
  });
}

void TJpegSegmentContainer::StoreRaw(std::string data, std::uint8_t state) {
  const TSectionLock lock = LockSection();
  raw_ = std::move(data);
  loadState_ = state;
  // Dropping the built lists makes the next lookup parse the new bytes.
  tagLists_->Clear();
}

bool TJpegSegmentContainer::LoadFromFile(const std::string& fileName) {
  const TSectionLock lock = LockSection();
  TParseMetaDataContainer::LoadFromFile(fileName);
  // The state is whatever TakeSegments leaves; for EXIF and IPTC that is loaded exactly when their
  // segment is non-empty.
  TakeSegments(ReadSegments(fileName));
  return loadState_ == kMetaDataLoaded;
}

std::string TJpegSegmentContainer::GetRaw() {
  const TSectionLock lock = LockSection();
  return raw_;
}

// ---- EXIF

void TExifMetaDataContainer::SetExifData(const std::string& data) {
  const TSectionLock lock = LockSection();
  // The old thumbnail and date are dropped together with the old bytes; Parse fills them again
  // from the new ones.
  thumbnail_.clear();
  dateTime_.clear();
  StoreRaw(data, data.empty() ? kMetaDataLoadFailed : kMetaDataLoaded);
}

void TExifMetaDataContainer::TakeSegments(const TJpegMetaSegments& segments) { SetExifData(segments.Exif); }

void TExifMetaDataContainer::Parse() {
  const TSectionLock lock = LockSection();
  TExifData exif;
  const bool parsed = exif.Parse(raw_);
  // Thumbnail and date are taken even when parsing fails, so GetDisplayTagValue can still offer
  // them.
  thumbnail_ = exif.Thumbnail();
  dateTime_ = exif.Text(TExifDirectory::Image, kTagDateTime);
  if (!parsed) return;
  tagLists_->Add(NewTagList(std::string(SExifListPrefix) + SAufbereitet, BuildPreparedExifItems(exif)));
  tagLists_->Add(NewTagList(SExifListName, BuildRawExifItems(exif)));
}

std::string TExifMetaDataContainer::GetDisplayTagValue(const std::string& listName, const std::string& tagName) {
  const TSectionLock lock = LockSection();
  std::string value = TJpegSegmentContainer::GetDisplayTagValue(listName, tagName);  // parses first
  // Only the raw EXIF list has the thumbnail and the date fallback.
  if (listName != SExifListName) return value;
  const std::string key = MetaDataLookupName(tagName);
  // The thumbnail comes from the container's own copy, whatever the parsed list holds.
  if (key == "thumbnail") return thumbnail_;
  // Without a capture date the image's change date stands in, in the same stored layout, so that
  // readers of the date's fields (year at 1-4, month at 6-7, ...) find them where they expect them.
  if (key == "datetimeoriginal" && value.empty()) return FormatExifDateTime(dateTime_).empty() ? "" : dateTime_;
  return value;
}

// ---- IPTC

void TIPTCMetaDataContainer::SetIPTCData(const std::string& data) {
  StoreRaw(data, data.empty() ? kMetaDataLoadFailed : kMetaDataLoaded);
}

void TIPTCMetaDataContainer::TakeSegments(const TJpegMetaSegments& segments) { SetIPTCData(segments.Iptc); }

void TIPTCMetaDataContainer::Parse() {
  const TSectionLock lock = LockSection();
  std::vector<TIptcRecord> records;
  if (!ParseIptc(raw_, records)) return;
  std::vector<TMetaTextItem> items;
  items.reserve(records.size());
  // Each record becomes one item: the dataset's name, its text, and its description as caption;
  // repeated datasets give repeated items.
  for (const TIptcRecord& r : records) items.push_back({r.Info->Name, r.Text, r.Info->Description});
  tagLists_->Add(NewTagList(SIPTCListName, items));
}

// ---- comment

void TJPEGCommentMetaDataContainer::SetCommentData(const std::string& data) {
  if (data.empty()) {
    // An empty segment stores nothing and marks the load as failed.
    StoreRaw({}, kMetaDataLoadFailed);
    return;
  }
  // A segment of length word plus "abc\0" is stored as "abc"; only one trailing NUL is removed.
  std::string text = data.size() >= 2 ? data.substr(2) : data;  // the length word
  if (!text.empty() && text.back() == '\0') text.pop_back();
  StoreRaw(std::move(text), kMetaDataLoaded);
}

void TJPEGCommentMetaDataContainer::TakeSegments(const TJpegMetaSegments& segments) {
  // Without a comment segment nothing is stored, so the load state stays as it was.
  if (!segments.Comment.empty()) SetCommentData(segments.Comment);
}

void TJPEGCommentMetaDataContainer::Parse() {
  const TSectionLock lock = LockSection();
  // A comment that is empty after stripping gives no list.
  if (raw_.empty()) return;
  tagLists_->Add(NewTagList(SJPEGListName, {{SKommentar, DecodeMetaText(raw_), {}}}));
}

// ---- creator and registration

bool TJPEGMetaDataCreator::AcceptsFile(const std::string& fileName) {
  // The text after the name without its extension, lowercased, so "photo.JPG" matches ".jpg".
  const std::string extension = LowerCase(std::string_view(fileName).substr(RemoveFileExt(fileName).size()));
  return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
}

void TJPEGMetaDataCreator::AddContainers(const std::string& fileName, const Ref<IInterfaceList>& containers) {
  // Without a list to fill, the file is not read.
  if (!containers) return;
  const TJpegMetaSegments segments = ReadSegments(fileName);
  // At most three containers, in the order EXIF, IPTC, comment, each only when its segment holds
  // data.
  AppendContainer<TExifMetaDataContainer>(segments, segments.Exif, *containers);
  AppendContainer<TIPTCMetaDataContainer>(segments, segments.Iptc, *containers);
  AppendContainer<TJPEGCommentMetaDataContainer>(segments, segments.Comment, *containers);
}

Ref<IMetaDataContainer> TJPEGMetaDataCreator::CreateContainer() {
  // This creator's single container is always an EXIF container; the IPTC and comment ones come
  // from AddContainers.
  return Ref<IMetaDataContainer>(static_cast<IMetaDataContainer*>(New<TExifMetaDataContainer>()));
}

void RegisterJPEGMetaDataKinds(HMODULE module) {
  RegisterMetaDataContainerKind(kExifMetaDataContainerGUID, TExifMetaDataContainer::StaticClass(), module);
  RegisterMetaDataContainerKind(kIPTCMetaDataContainerGUID, TIPTCMetaDataContainer::StaticClass(), module);
  RegisterMetaDataContainerKind(kJPEGCommentMetaDataContainerGUID, TJPEGCommentMetaDataContainer::StaticClass(),
                                module);
}

Ref<ICreator> NewJPEGMetaDataCreator() {
  return Ref<ICreator>(static_cast<ICreator*>(New<TJPEGMetaDataCreator>()));
}

}  // namespace ost
