/*
 * Implements the object text variables and the hook through which an object's own text is
 * expanded. Each variable class adds its required interface and names to those of its base, and
 * each GetValue looks that interface up in the context, answering empty when it is absent. The
 * capture variables read the metadata's DateTimeOriginal, and the date and time variables format
 * through ShortDateText and LongTimeText. The file variables cut the context's file name into
 * parts. RegisterObjectTextVariables creates one instance of each class for the factory's list,
 * while ExpandObjectText and TITextVariable share a per-thread depth counter that keeps %text%
 * from expanding itself again.
 */
#include "slideshow/ObjectTextVariables.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include "framework/DisplayText.h"
#include "framework/ExternalPluginManager.h"
#include "framework/FileReferencesInt.h"
#include "framework/GUIDListImp.h"
#include "framework/TreeInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "persistence/metadata/ExifTags.h"
#include "persistence/metadata/MetaDataInt.h"
#include "platform/CivilDate.h"
#include "platform/StringUtils.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShow.h"

namespace ost {

namespace {

// Guards only copying the expander into and out of its slot; the expander itself runs without it.
std::mutex expanderLock;
// A function-local static, so the slot exists on first use whatever the order in which other
// files' statics are initialized.
TTextVariableExpander& Expander() {
  static TTextVariableExpander expander;
  return expander;
}

// Appends Iid to the base's list and returns that same list, so each GetRequiredInterfaces extends
// its parent's.
Ref<IGUIDList> GUIDs(Ref<IGUIDList> list, const TGUID& iid) {
  list->Add(iid);
  return list;
}

// The base's names stay first and the new ones follow in the order given.
Ref<IStringList> Names(Ref<IStringList> list, std::initializer_list<const char*> names) {
  for (const char* name : names) list->Add(name);
  return list;
}

// Pads one-digit values only: 5 gives "05", 12 stays "12", and 123 comes out with three digits.
std::string TwoDigits(std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The context's metadata value of Tag in List; "" without metadata or data.
std::string TagValue(const Ref<IInterfaceList>& context, const char* list, const std::string& tag, bool display) {
  Ref<IMetaData> metaData;
  if (!TVariable::FindContextInterface(context, metaData) || !metaData->HasData()) return {};
  // Display picks the formatted value; the single capture fields use it, while date parsing and
  // the other tags take the raw stored value.
  return display ? metaData->GetDisplayTagValue(list, tag) : metaData->GetTagValue(list, tag);
}

// Characters First..First+Count-1 (1-based) of the display value of the capture date-time.
std::string CaptureField(const Ref<IInterfaceList>& context, std::size_t first, std::size_t count) {
  const std::string value = TagValue(context, "Exif", "DateTimeOriginal", true);
  // First - 1 is unsigned, so a value shorter than First gives "" instead of throwing; substr cuts
  // Count short at the end. The year uses First 1 and Count 4, taking characters 0 to 3.
  return first - 1 < value.size() ? value.substr(first - 1, count) : std::string();
}

// The stored capture date-time "YYYY:MM:DD HH:MM:SS" as a day count and seconds of the day; False
// when it is missing or does not convert.
bool CaptureDateTime(const Ref<IInterfaceList>& context, std::int64_t& days, std::int64_t& seconds) {
  const std::string value = TagValue(context, "Exif", "DateTimeOriginal", false);
  // 19 characters is the full "YYYY:MM:DD HH:MM:SS" form; a shorter value is rejected before any
  // indexing.
  if (value.size() < 19) return false;
  // Reads Count decimal digits starting at At; one non-digit fails the whole parse. "07" gives 7.
  auto number = [&](std::size_t at, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (value[i] < '0' || value[i] > '9') return false;
      out = out * 10 + (value[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second;
  // The offsets skip the separators: year at 0, month at 5, day at 8, hour at 11, minute at 14,
  // second at 17.
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second))
    return false;
  // Only ranges that need no calendar are checked here; the upper bound of the day is left to the
  // round trip below.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  days = DaysFromCivil(year, month, day);
  if (CivilFromDays(days).Day != day) return false;  // the 31st of a shorter month
  // For example 09:05:33 gives 9*3600 + 5*60 + 33 = 32733 seconds.
  seconds = hour * 3600 + minute * 60 + second;
  return true;
}

// Today's local day count and the seconds of the day now.
void LocalNow(std::int64_t& days, std::int64_t& seconds) {
  // localtime_r fills a tm owned by this call, so concurrent callers share no buffer.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
  days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Name and extension of a file name whose folders end with "/" or "\", or of a package entry
// ("|Strand.jpg", "Bilder.pkg|Urlaub/Strand.jpg").
std::string NamePart(const std::string& fileName) {
  // The last of the three separators wins, so an entry inside a package folder still yields only
  // its name; a name with none is returned whole.
  const std::size_t sep = fileName.find_last_of("/\\|");
  return sep == std::string::npos ? fileName : fileName.substr(sep + 1);
}

// One text of the context's document information; "" without one.
std::string DocumentText(const Ref<IInterfaceList>& context, std::string (IDocumentMetaData::*text)()) {
  Ref<IDocumentMetaData> document;
  // Text is a member function pointer, so the four document variables share one lookup and differ
  // only in the getter they pass.
  return TVariable::FindContextInterface(context, document) ? ((*document).*text)() : std::string();
}

}  // namespace

void SetTextVariableExpander(TTextVariableExpander expander) {
  // The hook is reported with whether the expander is set, before the slot changes; an empty
  // function clears the expander.
  ReportHookSet(kTextVariableExpanderHook, static_cast<bool>(expander));
  std::lock_guard<std::mutex> guard(expanderLock);
  // Assigning under the lock means a concurrent ExpandObjectText copies either the old expander or
  // the new one, never a half-assigned one.
  Expander() = std::move(expander);
}

namespace {
// The depth of the object-text expansions running on this thread.
thread_local int objectTextExpansions = 0;
}  // namespace

std::string ExpandObjectText(const std::string& text, const Ref<IInterfaceList>& context) {
  TTextVariableExpander expander;
  {
    std::lock_guard<std::mutex> guard(expanderLock);
    // The expander is copied out so the lock is released before it runs; a call to
    // SetTextVariableExpander from another thread does not wait for the expansion.
    expander = Expander();
  }
  // Without an expander the text comes back unchanged and the depth counter is not touched.
  if (!expander) return text;
  // The guard raises this thread's depth for the whole call and lowers it in its destructor, even
  // when the expander throws, so TITextVariable sees the count while this expansion runs.
  struct TDepth {
    TDepth() { ++objectTextExpansions; }
    ~TDepth() { --objectTextExpansions; }
  } depth;
  return expander(text, context);
}

std::string ShortDateText(std::int64_t days) {
  const TCivilDate date = CivilFromDays(days);
  std::string year = std::to_string(date.Year);
  // Pads the year to four digits, so 987 becomes "0987"; years of four or more digits stay as they
  // are.
  year.insert(0, 4 - std::min<std::size_t>(4, year.size()), '0');
  return TwoDigits(date.Day) + "." + TwoDigits(date.Month) + "." + year;
}

std::string LongTimeText(std::int64_t secondsOfDay) {
  // Hours are whole hours of the seconds count and minutes the remainder modulo 60: 3725 seconds
  // give "01:02:05".
  return TwoDigits(secondsOfDay / 3600) + ":" + TwoDigits(secondsOfDay / 60 % 60) + ":" + TwoDigits(secondsOfDay % 60);
}

// ---- bases

Ref<IGUIDList> TExifVariable::GetRequiredInterfaces() {
  return GUIDs(TVariable::GetRequiredInterfaces(), IMetaData::IID);
}

Ref<IGUIDList> TIFilenameVariable::GetRequiredInterfaces() {
  return GUIDs(TVariable::GetRequiredInterfaces(), IFileReferences::IID);
}

std::string TIFilenameVariable::ContextFileName(const Ref<IInterfaceList>& context) {
  Ref<IFileReferences> refs;
  // Without IFileReferences in the context, every file variable answers "".
  if (!FindContextInterface(context, refs)) return {};
  // A picture inside a package, or one not found, has no located name: its stored name still
  // names it.
  std::string name = refs->GetFileName();
  return name.empty() ? refs->GetStoredFileName() : name;
}

Ref<IGUIDList> TIDocumentMetaDataVariable::GetRequiredInterfaces() {
  return GUIDs(TVariable::GetRequiredInterfaces(), IDocumentMetaData::IID);
}

Ref<IApplicationInfo> TApplicationInfoVariable::ProductInfo(const Ref<IInterfaceList>& context) {
  Ref<IApplicationInfo> info;
  // The context's own application info comes first and FindApplicationInfo is the fallback; each
  // caller tests the result before using it.
  if (FindContextInterface(context, info)) return info;
  return FindApplicationInfo();
}

// ---- object variables

Ref<IGUIDList> TITextVariable::GetRequiredInterfaces() {
  return GUIDs(TVariable::GetRequiredInterfaces(), IStringText::IID);
}

Ref<IStringList> TITextVariable::GetNames(const Ref<IInterfaceList>& context) {
  return Names(TVariable::GetNames(context), {"text"});
}

std::string TITextVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  Ref<IStringText> text;
  if (!FindContextInterface(context, text)) return {};
  const std::string raw = text->GetTextString();
  // Inside a running expansion the replacement in progress expands the value, once.
  return objectTextExpansions > 0 ? raw : ExpandObjectText(raw, context);
}

Ref<IGUIDList> TIKeywordsVariable::GetRequiredInterfaces() {
  return GUIDs(TVariable::GetRequiredInterfaces(), IKeywords::IID);
}

Ref<IStringList> TIKeywordsVariable::GetNames(const Ref<IInterfaceList>& context) {
  return Names(TVariable::GetNames(context), {"keywords", "stichworte"});
}

std::string TIKeywordsVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  Ref<IKeywords> keywords;
  return FindContextInterface(context, keywords) ? keywords->GetKeywords() : std::string();
}

Ref<IGUIDList> TTreeItemPathVariable::GetRequiredInterfaces() {
  return GUIDs(TVariable::GetRequiredInterfaces(), ITreeItem::IID);
}

Ref<IStringList> TTreeItemPathVariable::GetNames(const Ref<IInterfaceList>& context) {
  return Names(TVariable::GetNames(context), {"position"});
}

std::string TTreeItemPathVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  Ref<ITreeItem> item;
  Ref<IPositionProvider> provider;
  // The provider's item comes first; the context's own tree item is looked up only when there is
  // no provider or it names no item.
  if (FindContextInterface(context, provider)) item = provider->GetPositionItem();
  if (!item && !FindContextInterface(context, item)) return {};
  std::string path;
  // Up through the owning lists; a list's owner is the parent item, or the tree at the root.
  for (int depth = 0; item && depth < 10000; ++depth) {
    // An item whose owner does not answer ITreeItemList ends the walk, keeping the positions
    // gathered so far.
    const Ref<ITreeItemList> list = QueryAs<ITreeItemList>(item->GetOwner().get());
    if (!list) break;
    // IndexOf is 0-based, hence the +1, and each outer level goes in front: an item third under
    // the second child of the first root gives "1.2.3".
    const std::string position = std::to_string(list->IndexOf(item) + 1);
    path = path.empty() ? position : position + "." + path;
    // When the list's owner does not answer ITreeItem, item becomes empty and the loop ends.
    item = QueryAs<ITreeItem>(list->GetOwner().get());
  }
  return path;
}

// ---- metadata variables

#define OST_VARIABLE_NAMES(Name, Parent, ...)                                    \
  Ref<IStringList> Name::GetNames(const Ref<IInterfaceList>& context) {          \
    return Names(Parent::GetNames(context), {__VA_ARGS__});                      \
  }

// Each use defines GetNames for one class: its parent's names followed by the aliases listed,
// English and German forms side by side.
OST_VARIABLE_NAMES(TExifCaptureYearVariable, TExifVariable, "captureyear", "aufnahmejahr")
OST_VARIABLE_NAMES(TExifCaptureMonthVariable, TExifVariable, "capturemonth", "aufnahmemonat")
OST_VARIABLE_NAMES(TExifCaptureDayVariable, TExifVariable, "captureday", "aufnahmetag")
OST_VARIABLE_NAMES(TExifCaptureHourVariable, TExifVariable, "capturehour", "aufnahmestunde")
OST_VARIABLE_NAMES(TExifCaptureMinuteVariable, TExifVariable, "captureminute", "aufnahmeminute")
OST_VARIABLE_NAMES(TExifCaptureSecondVariable, TExifVariable, "capturesecond", "aufnahmesekunde")
OST_VARIABLE_NAMES(TExifCaptureDateVariable, TExifVariable, "capturedate", "aufnahmedatum")
OST_VARIABLE_NAMES(TExifCaptureTimeVariable, TExifVariable, "capturetime", "aufnahmeuhrzeit")
OST_VARIABLE_NAMES(TExifCommentVariable, TExifVariable, "exifcomment", "exifkommentar")
OST_VARIABLE_NAMES(TImageCommentVariable, TExifVariable, "comment", "kommentar")
OST_VARIABLE_NAMES(TCurrentDateVariable, TVariable, "date", "datum")
OST_VARIABLE_NAMES(TCurrentTimeVariable, TVariable, "time", "uhrzeit")
OST_VARIABLE_NAMES(TFilenameVariable, TIFilenameVariable, "filename", "dateiname")
OST_VARIABLE_NAMES(TFileExtensionVariable, TIFilenameVariable, "extension", "erweiterung")
OST_VARIABLE_NAMES(TFiledateVariable, TIFilenameVariable, "filedate", "dateidatum")
OST_VARIABLE_NAMES(TFilePathVariable, TIFilenameVariable, "path", "pfad")
OST_VARIABLE_NAMES(TApplicationInfoCreatorAppVariable, TApplicationInfoVariable, "creatorapp")
OST_VARIABLE_NAMES(TApplicationInfoCreatorAppUrlVariable, TApplicationInfoVariable, "creatorappurl")
OST_VARIABLE_NAMES(TApplicationInfoAppNameVariable, TApplicationInfoVariable, "appname", "programmname")
OST_VARIABLE_NAMES(TApplicationInfoAppVersionVariable, TApplicationInfoVariable, "appversion", "programmversion")
OST_VARIABLE_NAMES(TApplicationInfoAppCopyrightVariable, TApplicationInfoVariable, "appcopyright",
                   "programmcopyright")
OST_VARIABLE_NAMES(TDocumentTitleVariable, TIDocumentMetaDataVariable, "slideshowtitle", "quillontitel",
                   "documenttitle", "dokumenttitel", "title", "titel")
OST_VARIABLE_NAMES(TDocumentDescriptionVariable, TIDocumentMetaDataVariable, "documentdescription",
                   "dokumentbeschreibung", "description", "beschreibung")
OST_VARIABLE_NAMES(TDocumentAuthorVariable, TIDocumentMetaDataVariable, "documentauthor", "dokumentautor", "author",
                   "autor")
OST_VARIABLE_NAMES(TDocumentCopyrightVariable, TIDocumentMetaDataVariable, "documentcopyright", "dokumentcopyright",
                   "copyright")

#undef OST_VARIABLE_NAMES

std::string TExifCaptureYearVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  // The fields are cut by position from the display value: the year is 4 characters from character
  // 1, and the others are 2 characters from 6, 9, 12, 15 and 18.
  return CaptureField(context, 1, 4);
}
std::string TExifCaptureMonthVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return CaptureField(context, 6, 2);
}
std::string TExifCaptureDayVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return CaptureField(context, 9, 2);
}
std::string TExifCaptureHourVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return CaptureField(context, 12, 2);
}
std::string TExifCaptureMinuteVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return CaptureField(context, 15, 2);
}
std::string TExifCaptureSecondVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return CaptureField(context, 18, 2);
}

std::string TExifCaptureDateVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  std::int64_t days = 0, seconds = 0;
  // Unlike the single fields, date and time parse the raw value whole, so a missing or invalid
  // date-time gives "" rather than part of a value.
  return CaptureDateTime(context, days, seconds) ? ShortDateText(days) : std::string();
}

std::string TExifCaptureTimeVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  std::int64_t days = 0, seconds = 0;
  return CaptureDateTime(context, days, seconds) ? LongTimeText(seconds) : std::string();
}

std::string TExifCommentVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const std::string comments = TagValue(context, "Exif", "Comments", false);
  // The Comments tag wins, and UserComment is read only when Comments is empty.
  return comments.empty() ? TagValue(context, "Exif", "UserComment", false) : comments;
}

Ref<IStringList> TAllEXIFVariable::GetNames(const Ref<IInterfaceList>& context) {
  Ref<IStringList> list = TExifVariable::GetNames(context);
  // Each table entry yields one name, so a tag Model gives EXIFModel.
  for (const TExifTagInfo& tag : ExifTagTable()) list->Add(std::string("EXIF") + tag.Name);
  return list;
}

std::string TAllEXIFVariable::GetValue(const std::string& name, const Ref<IInterfaceList>& context) {
  // The first four characters are taken as the prefix without checking them; a name of four
  // characters or fewer has no tag part.
  if (name.size() <= 4) return {};
  // The tag list names each tag as the table does; the variable's name may differ in case.
  const std::string asked = name.substr(4);
  // The tag is looked up without regard to case so the metadata is asked with the table's
  // spelling; a name not in the table is passed on as written.
  for (const TExifTagInfo& tag : ExifTagTable())
    if (SameText(tag.Name, asked)) return TagValue(context, "Exif", tag.Name, false);
  return TagValue(context, "Exif", asked, false);
}

std::string TImageCommentVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  std::string comment = TagValue(context, "JPEG", "Kommentar", false);
  // Bytes below 32, such as line breaks and tabs, are removed; the unsigned cast keeps bytes of
  // 128 and above, which a signed char would see as negative.
  std::erase_if(comment, [](char c) { return static_cast<unsigned char>(c) < 32; });
  return comment;
}

Ref<IStringList> TAllIPTCVariable::GetNames(const Ref<IInterfaceList>& context) {
  Ref<IStringList> list = TExifVariable::GetNames(context);
  for (const TIptcDatasetInfo& dataset : IptcDatasetTable()) list->Add(std::string("IPTC") + dataset.Name);
  return list;
}

std::string TAllIPTCVariable::GetValue(const std::string& name, const Ref<IInterfaceList>& context) {
  // Unlike the EXIF variable, this passes the dataset name after the prefix to the metadata as
  // written, with no table lookup.
  return name.size() > 4 ? TagValue(context, "IPTC", name.substr(4), false) : std::string();
}

// ---- date, time and file variables

std::string TCurrentDateVariable::GetValue(const std::string&, const Ref<IInterfaceList>&) {
  std::int64_t days = 0, seconds = 0;
  // The clock is read on each call, so every expansion shows the moment it runs.
  LocalNow(days, seconds);
  return ShortDateText(days);
}

std::string TCurrentTimeVariable::GetValue(const std::string&, const Ref<IInterfaceList>&) {
  std::int64_t days = 0, seconds = 0;
  LocalNow(days, seconds);
  return LongTimeText(seconds);
}

std::string TFilenameVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return NamePart(ContextFileName(context));
}

std::string TFileExtensionVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const std::string name = NamePart(ContextFileName(context));
  const std::size_t dot = name.rfind('.');
  // The extension keeps its dot, and only the last dot counts: "Strand.jpg" gives ".jpg", and a
  // name without a dot gives "".
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string TFiledateVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const std::string file = ContextFileName(context);
  if (file.empty()) return {};
  // A negative result is treated as no date, so the value is "".
  const std::int64_t age = FileAge(file);
  if (age < 0) return {};
  // The DOS date: bits 25-31 years since 1980, 21-24 month, 16-20 day.
  const auto dos = static_cast<std::uint32_t>(age);
  // Only the high 16 bits, the date, are used and passed through DaysFromCivil to the usual short
  // date; the time in the low 16 bits is dropped.
  return ShortDateText(DaysFromCivil(1980 + (dos >> 25), static_cast<int>((dos >> 21) & 15), static_cast<int>((dos >> 16) & 31)));
}

std::string TFilePathVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const std::string file = ContextFileName(context);
  const std::size_t sep = file.find_last_of("/\\|");
  // The folder part keeps its trailing separator: "Bilder.pkg|Urlaub/Strand.jpg" gives
  // "Bilder.pkg|Urlaub/", and a bare name gives "".
  return sep == std::string::npos ? std::string() : file.substr(0, sep + 1);
}

// ---- document variables

std::string TApplicationInfoCreatorAppVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const Ref<IApplicationInfo> info = ProductInfo(context);
  // The prefix is a fixed literal, and company and product are joined with single spaces.
  return info ? "Erstellt mit " + info->GetCompanyName() + " " + info->GetProductName() : std::string();
}

std::string TApplicationInfoCreatorAppUrlVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const Ref<IApplicationInfo> info = ProductInfo(context);
  return info ? info->GetHomepageHost() : std::string();
}

std::string TApplicationInfoAppNameVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const Ref<IApplicationInfo> info = ProductInfo(context);
  return info ? info->GetCompanyName() + " " + info->GetProductName() : std::string();
}

std::string TApplicationInfoAppVersionVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const Ref<IApplicationInfo> info = ProductInfo(context);
  return info ? info->GetVersion() : std::string();
}

std::string TApplicationInfoAppCopyrightVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  const Ref<IApplicationInfo> info = ProductInfo(context);
  return info ? info->GetCopyright() : std::string();
}

std::string TDocumentTitleVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  // Each document variable only picks its getter; DocumentText does the lookup and the empty
  // fallback.
  return DocumentText(context, &IDocumentMetaData::GetTitle);
}

std::string TDocumentDescriptionVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return DocumentText(context, &IDocumentMetaData::GetDescription);
}

std::string TDocumentAuthorVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return DocumentText(context, &IDocumentMetaData::GetAuthor);
}

std::string TDocumentCopyrightVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  return DocumentText(context, &IDocumentMetaData::GetCopyright);
}

// ---- registration

void RegisterObjectTextVariables() {
  // Returns at once when no interface factory is assigned or it offers no variable list; in that
  // case nothing is registered.
  if (!InterfaceFactoryAssigned()) return;
  const Ref<IVariableList> list = GetInterfaceFactory()->TryGet<IVariableList>();
  if (!list) return;
  // The array sets the order in which the variables enter the list.
  const TClass classes[] = {
      TITextVariable::StaticClass(),           TIKeywordsVariable::StaticClass(),
      TTreeItemPathVariable::StaticClass(),
      TExifCaptureYearVariable::StaticClass(), TExifCaptureMonthVariable::StaticClass(),
      TExifCaptureDayVariable::StaticClass(),  TExifCaptureHourVariable::StaticClass(),
      TExifCaptureMinuteVariable::StaticClass(), TExifCaptureSecondVariable::StaticClass(),
      TExifCaptureDateVariable::StaticClass(), TExifCaptureTimeVariable::StaticClass(),
      TExifCommentVariable::StaticClass(),     TAllEXIFVariable::StaticClass(),
      TImageCommentVariable::StaticClass(),    TAllIPTCVariable::StaticClass(),
      TCurrentDateVariable::StaticClass(),     TCurrentTimeVariable::StaticClass(),
      TFilenameVariable::StaticClass(),        TFileExtensionVariable::StaticClass(),
      TFiledateVariable::StaticClass(),        TFilePathVariable::StaticClass(),
      TApplicationInfoCreatorAppVariable::StaticClass(), TApplicationInfoCreatorAppUrlVariable::StaticClass(),
      TApplicationInfoAppNameVariable::StaticClass(), TApplicationInfoAppVersionVariable::StaticClass(),
      TApplicationInfoAppCopyrightVariable::StaticClass(),
      TDocumentTitleVariable::StaticClass(),   TDocumentDescriptionVariable::StaticClass(),
      TDocumentAuthorVariable::StaticClass(),  TDocumentCopyrightVariable::StaticClass(),
  };
  for (TClass cls : classes) {
    // Each class makes an instance through its class reference; an object that is not a TVariable
    // is not added.
    TObject* obj = cls->Create();
    if (auto* variable = dynamic_cast<TVariable*>(obj)) list->Add(Ref<IVariable>(variable));
  }
}

}  // namespace ost
