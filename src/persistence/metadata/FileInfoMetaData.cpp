/*
 * Fills the file-information record from the file system and turns it into the German texts of one
 * tag list. The container's LoadFromFile reads the record under the lock and sets the load state
 * from the result. Parse rebuilds the list from the record only when that state is loaded, and the
 * picture-size setters clear the built list so it is built again. SaveToZirpStream and
 * LoadFromZirpStream move the record's fields in one fixed order, which both must keep.
 */
#include "persistence/metadata/FileInfoMetaData.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>

#include "framework/FileTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/CivilDate.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// The platform's date-time values can name days from 0001-01-01 to 9999-12-31.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958466.0;
constexpr std::int64_t kUnixEpochDays = 25569;  // 1970-01-01

// A date-time value counts whole days, with the time of day as its fraction; values that are not
// finite or lie outside the platform's range give empty texts.
bool IsShowableDateTime(TDateTime value) { return std::isfinite(value) && value >= kFirstDay && value < kLastDay; }

// Pads to two digits: 7 gives "07", 12 stays "12".
std::string TwoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Today at midnight, local time.
TDateTime Today() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  // floor drops the time of day, so a new record carries today's date at 00:00:00.
  return std::floor(FileTimeToDateTime(now, true));
}

// The whole number nearest Value (halves to the even neighbour) with "." between groups of three
// digits; values that are no number count as 0.
std::string GroupedWholeNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  // Large enough for any finite double in fixed form without decimals; the largest has 309 digits.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
  std::string digits(buffer, result.ptr);
  std::string sign;
  if (!digits.empty() && digits[0] == '-') {
    digits.erase(0, 1);
    // A value that rounds to zero from below, such as -0.4, prints as "-0" and would otherwise
    // keep its sign.
    if (digits != "0") sign = "-";
  }
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes before each digit that has a multiple of three digits to its right: 1234567 has 7
    // digits, so dots go before indices 1 and 4, giving "1.234.567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  return sign + grouped;
}

}  // namespace

// ---- the record

TFileInfoRecord::TFileInfoRecord() : CreationTime(Today()) {}

bool TFileInfoRecord::LoadFromFile(const std::string& fileName) {
  try {
    struct statx sx {};
    // An empty name or a failed statx returns False and leaves the record unchanged.
    if (fileName.empty() || ::statx(AT_FDCWD, fileName.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
      return false;
    // File systems that keep no birth time give the time of the last change in its place.
    const statx_timestamp& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    CreationTime = FileTimeToDateTime(std::timespec{created.tv_sec, static_cast<long>(created.tv_nsec)}, true);
    std::uint8_t attributes = 0;
    // Read-only only when neither owner, group nor others may write.
    if ((sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kFileAttrReadOnly;
    const std::size_t slash = fileName.find_last_of('/');
    const std::string bare = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // A name starting with a dot counts as hidden; "." fails the length test and ".." is excluded
    // by name.
    if (bare.size() > 1 && bare[0] == '.' && bare != "..") attributes |= kFileAttrHidden;
    if (S_ISDIR(sx.stx_mode)) attributes |= kFileAttrDirectory;
    // The file system keeps no archive, system or volume-label flags.
    if (attributes != 0) attributes |= kFileAttrAny;
    Attributes = attributes;
    Size = static_cast<double>(sx.stx_size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TFileInfoRecord::DateText() const {
  if (!IsShowableDateTime(CreationTime)) return {};
  // The whole days minus 25569 give days since the Unix epoch, which CivilFromDays splits into
  // year, month and day.
  const TCivilDate date = CivilFromDays(static_cast<std::int64_t>(std::trunc(CreationTime)) - kUnixEpochDays);
  std::string year = std::to_string(date.Year);
  // Years below 1000 are padded to four digits: 812 gives "0812".
  year.insert(0, 4 - std::min<std::size_t>(4, year.size()), '0');
  return TwoDigits(date.Day) + "." + TwoDigits(date.Month) + "." + year;
}

std::string TFileInfoRecord::TimeText() const {
  if (!IsShowableDateTime(CreationTime)) return {};
  // fabs keeps the time right for days before day zero, whose fraction is negative.
  const double fraction = std::fabs(CreationTime - std::trunc(CreationTime));
  // The clamp keeps a fraction that rounds up to a whole day at 23:59:59 instead of 24:00:00; 0.75
  // gives 64800 seconds, "18:00:00".
  const std::int64_t seconds = std::min<std::int64_t>(Round(fraction * 86400.0), 86399);
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

std::string TFileInfoRecord::AttributeText() const {
  std::string text;
  // Adds the name of a set bit after a comma: read-only and hidden together give
  // "Schreibgeschützt, Versteckt". Bits other than these three are not shown.
  auto add = [&](std::uint8_t bit, const char* name) {
    if (!(Attributes & bit)) return;
    if (!text.empty()) text += ", ";
    text += name;
  };
  add(kFileAttrReadOnly, "Schreibgeschützt");
  add(kFileAttrHidden, "Versteckt");
  add(kFileAttrArchive, "Archiv");
  return text;
}

std::string TFileInfoRecord::SizeText() const { return GroupedWholeNumber(Size) + " Byte"; }

std::string TFileInfoRecord::PictureSizeText() const {
  // Only HasSize decides; Width and Height are not checked here.
  if (!HasSize) return SFileInfoNotAvailable;
  return Format("%d x %d", {std::to_string(Width), std::to_string(Height)});
}

// ---- the container

bool TFileInfoMetaDataContainer::LoadFromFile(const std::string& fileName) {
  // The lock keeps Parse and the size accessors from seeing a half-read record.
  const TSectionLock lock = LockSection();
  TParseMetaDataContainer::LoadFromFile(fileName);
  info_.FileName = fileName;
  const bool read = info_.LoadFromFile(fileName);
  loadState_ = read ? kMetaDataLoaded : kMetaDataLoadFailed;
  return read;
}

bool TFileInfoMetaDataContainer::SaveToZirpStream(IZirpStream& stream) {
  return SaveStateAndData(stream, [&] {
    TWriteSubChunkScope record(stream, 0);
    // CreationTime goes as its 8 raw bytes and Attributes as its one byte, in the order
    // LoadFromZirpStream reads them back.
    stream.WriteBuffer(&info_.CreationTime, 8);
    stream.WriteBuffer(&info_.Attributes, 1);
    stream.WriteDouble(info_.Size);
    stream.WriteBoolean(info_.HasSize);
    stream.WriteInteger(info_.Width);
    stream.WriteInteger(info_.Height);
    record.Close();
  });
}

bool TFileInfoMetaDataContainer::LoadFromZirpStream(IZirpStream& stream) {
  return LoadStateAndData(stream, [&] {
    TReadSubChunkScope record(stream);
    TFileInfoRecord info;
    stream.ReadBuffer(&info.CreationTime, 8);
    stream.ReadBuffer(&info.Attributes, 1);
    info.Size = stream.ReadDouble();
    // A record written without the picture size ends after Size; the local record then keeps
    // HasSize false and Width and Height at -1.
    if (!stream.EndOfSubChunk()) {
      info.HasSize = stream.ReadBoolean();
      info.Width = stream.ReadInteger();
      info.Height = stream.ReadInteger();
    }
    // info_ is replaced only here, after every field has been read into the local record.
    info_ = info;
    return true;
  });
}

void TFileInfoMetaDataContainer::Parse() {
  const TSectionLock lock = LockSection();
  // Cleared first, so a container whose load failed shows no list rather than an old one.
  tagLists_->Clear();
  if (loadState_ != kMetaDataLoaded) return;
  const Ref<TMetaDataTagList> list = Make<TMetaDataTagList>(SFileInfoList);
  list->AddTag(SFileInfoCreationDate, info_.DateText());
  list->AddTag(SFileInfoCreationTime, info_.TimeText());
  list->AddTag(SFileInfoAttributes, info_.AttributeText());
  list->AddTag(SFileInfoSize, info_.SizeText());
  list->AddTag(SFileInfoPictureSize, info_.PictureSizeText());
  tagLists_->Add(Ref<IInterface>(static_cast<IMetaDataTagList*>(list.get())));
}

int TFileInfoMetaDataContainer::GetWidth() {
  const TSectionLock lock = LockSection();
  return info_.Width;
}

void TFileInfoMetaDataContainer::SetWidth(int value) {
  const TSectionLock lock = LockSection();
  info_.Width = value;
  tagLists_->Clear();
}

int TFileInfoMetaDataContainer::GetHeight() {
  const TSectionLock lock = LockSection();
  return info_.Height;
}

void TFileInfoMetaDataContainer::SetHeight(int value) {
  const TSectionLock lock = LockSection();
  info_.Height = value;
  tagLists_->Clear();
}

bool TFileInfoMetaDataContainer::GetHasSize() {
  const TSectionLock lock = LockSection();
  return info_.HasSize;
}

void TFileInfoMetaDataContainer::SetHasSize(bool value) {
  const TSectionLock lock = LockSection();
  info_.HasSize = value;
  tagLists_->Clear();
}

Ref<IMetaDataContainer> TFileInfoMetaDataCreator::CreateContainer() {
  // The new container holds today's date and an unknown picture size until LoadFromFile or
  // LoadFromZirpStream fills it.
  return Ref<IMetaDataContainer>(static_cast<IMetaDataContainer*>(New<TFileInfoMetaDataContainer>()));
}

}  // namespace ost
