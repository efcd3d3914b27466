/*
 * Implements the print-wizard page template and its project: page settings streaming, background
 * painting, project settings (variables, dates, language names, calendar event trees, texts) and
 * the export and import of texts for translation. A page resolves its background against the file
 * of the project found by FindOwningProject. The project replaces the base's first page with a
 * print-wizard page and registers its settings in Properties, removing them in its destructor.
 * Project settings are written in one fixed order and read back with an end-of-chunk check after
 * each part, so a chunk that ends early still loads.
 */
#include "pages/PrintWizardPageTemplate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/OwnerTools.h"
#include "framework/SimpleTranslation.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/Blend.h"
#include "imaging/PictureAccessTools.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageTemplateTools.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// Stored pages name their class; the project file makes them through the class registry.
struct TRegisterPrintWizardClasses {
  // Registered for the whole run of the program; the global's destructor unregisters both classes.
  TRegisterPrintWizardClasses() {
    RegisterClass(TPrintWizardPageTemplate::StaticClass());
    RegisterClass(TCalendarStaticEventTree::StaticClass());
  }
  ~TRegisterPrintWizardClasses() {
    UnRegisterClass(TPrintWizardPageTemplate::StaticClass());
    UnRegisterClass(TCalendarStaticEventTree::StaticClass());
  }
} const registerPrintWizardClasses;

// The key of a built-in month or weekday name in the project's texts, before the name's key.
constexpr const char* kNamesTextKey = "Names.";

// Calls Visit with the key prefix ("Tree0Event3") and the settings of every event of the trees the
// project stores (a dynamic tree reads its events afresh and has none of its own).
void ForEachStoredEvent(const TCalendarEventTreeList& trees,
                        const std::function<void(const std::string&, TCalendarEventProperties&)>& visit) {
  for (std::size_t t = 0; t < trees.Trees.size(); ++t) {
    const Ref<TCalendarEventTree>& tree = trees.Trees[t];
    // Skips nil and dynamic trees, but t still counts them, so a key names a tree by its place in
    // the list; export and import keys match only while the list is unchanged.
    if (!tree || dynamic_cast<TCalendarDynamicEventTree*>(tree.get())) continue;
    const std::vector<TCalendarEventItem*> events = tree->Events();
    for (std::size_t i = 0; i < events.size(); ++i)
      visit("Tree" + std::to_string(t) + "Event" + std::to_string(i), events[i]->Properties());
  }
}

std::int32_t CentimetresToPixels(double cm, double resolution) {
  // Example: 5 cm at 300 dpi is 5 * 300 / 2.54 = 590.6, rounded to 591; any size that rounds below
  // 1 becomes 1.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(Round(cm * resolution / 2.54)));
}

int CurrentYear() { return DecodeCalendarDay(TodayDate()).Year; }

void SetFixedDate(TCalendarDate& date, TDateTime value) {
  // Drops any calculated date, so the fixed value is what the date gives.
  date.ClearFunction();
  date.Value->Kind = kCalendarValueDate;
  date.Value->Date = value;
}

}  // namespace

// ---- TPrintWizardPageTemplateProperties

bool TPrintWizardPageTemplateProperties::SaveToZirpStream(TZirpStream& stream) {
  // The base's data first; this class's fields follow in one sub-chunk whose order
  // LoadFromZirpStream must match.
  if (!TPageTemplateProperties::SaveToZirpStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteDouble(PageWidth);
    stream.WriteDouble(PageHeight);
    stream.WriteDouble(Resolution);
    stream.WriteCardinal(BackgroundColor);
    stream.WriteByte(SizeUnit);
    stream.WriteString(BackgroundFile);
    stream.WriteByte(BackgroundMode);
    stream.WriteDouble(PictureWidth);
    stream.WriteDouble(PictureHeight);
    stream.WriteByte(PictureOpacity);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPrintWizardPageTemplateProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPageTemplateProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    // Reads the ten fields in the order SaveToZirpStream wrote them.
    PageWidth = stream.ReadDouble();
    PageHeight = stream.ReadDouble();
    Resolution = stream.ReadDouble();
    BackgroundColor = stream.ReadCardinal();
    SizeUnit = stream.ReadByte();
    BackgroundFile = stream.ReadString();
    BackgroundMode = stream.ReadByte();
    PictureWidth = stream.ReadDouble();
    PictureHeight = stream.ReadDouble();
    PictureOpacity = stream.ReadByte();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- TPrintWizardPageTemplate

bool TPrintWizardPageTemplate::SaveToZirpStream(TZirpStream& stream) {
  if (!TPageTemplate::SaveToZirpStream(stream)) return false;
  try {
    // An empty sub-chunk after the base data; LoadFromZirpStream enters it and reads nothing.
    TWriteSubChunkScope own(stream);
    own.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPrintWizardPageTemplate::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPageTemplate::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope own(stream);
    return true;
  } catch (const std::exception& e) {
    // Unlike the other loads, the reason is kept in LoadProblem.
    LoadProblem = e.what();
    return false;
  }
}

void TPrintWizardPageTemplate::Assign(TPersistent* source) {
  TPageTemplate::Assign(source);
  // Page-only fields are copied only from another print-wizard page; any other source gives just
  // the base's data.
  if (auto* page = dynamic_cast<TPrintWizardPageTemplate*>(source)) {
    FinalQuality = page->FinalQuality;
    Tag = page->Tag;
    ChapterNumberText = page->ChapterNumberText;
    CalendarDate = page->CalendarDate;
  }
}

void TPrintWizardPageTemplate::SetPageWidth(double value) {
  Settings().PageWidth = value;
  // The settings keep the exact value, the base size the rounded one; e.g. 210.4 is stored as
  // 210.4 and sizes the page 210.
  SetSize(static_cast<std::int32_t>(Round(value)), GetHeight());
}

void TPrintWizardPageTemplate::SetPageHeight(double value) {
  Settings().PageHeight = value;
  SetSize(GetWidth(), static_cast<std::int32_t>(Round(value)));
}

std::string TPrintWizardPageTemplate::GetBackgroundFileName() {
  const std::string& stored = Settings().BackgroundFile;
  // Empty names and package entries (a '|' anywhere) are used as stored; others are resolved
  // against the owning project's file.
  if (stored.empty() || stored.find('|') != std::string::npos) return stored;
  std::string resolved;
  ResolveTemplateFileName(stored, GetOwningProjectFileName(this), resolved);
  return resolved;
}

Ref<IStringList> TPrintWizardPageTemplate::GetFileNames() {
  Ref<IStringList> list = Make<TInterfacedStringList>();
  // One entry even when the name is empty.
  list->Add(GetBackgroundFileName());
  return list;
}

Ref<IStringList> TPrintWizardPageTemplate::GetStoredFileNames() {
  Ref<IStringList> list = Make<TInterfacedStringList>();
  // The stored form, one entry even when empty; GetFileNames gives the resolved form.
  list->Add(Settings().BackgroundFile);
  return list;
}

void TPrintWizardPageTemplate::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  ReplaceUsedFile(oldName, newName);
}

void TPrintWizardPageTemplate::ReplaceUsedFile(const std::string& oldName, const std::string& newName) {
  TPageTemplate::ReplaceUsedFile(oldName, newName);
  const std::string& stored = Settings().BackgroundFile;
  // Matches the stored or the resolved name, so a caller holding either form renames the
  // background.
  if (!stored.empty() && (oldName == stored || oldName == GetBackgroundFileName())) Settings().BackgroundFile = newName;
}

Ref<IStringList> TPrintWizardPageTemplate::GetUsedFiles() {
  Ref<IStringList> files = TPageTemplate::GetUsedFiles();
  // Unlike GetStoredFileNames, nothing is added when no background is set.
  if (!Settings().BackgroundFile.empty()) files->Add(Settings().BackgroundFile);
  return files;
}

Ref<IBitmap32> TPrintWizardPageTemplate::LoadBackgroundPicture(const std::string& name) {
  // Previews share decoded pictures through the bitmap cache; the output decodes afresh.
  if (!FinalQuality) return LoadCachedBitmap32(name, 0, 0, nullptr);
  std::unique_ptr<TBitmap32> bitmap;
  Ref<IInterface> access;
  try {
    // A missing file access ends the load with no picture, not an error.
    access = GetFileAccess();
  } catch (const Exception&) {
    return nullptr;
  }
  if (!LoadBitmap32ViaAccess(access, name, bitmap, nullptr) || !bitmap) return nullptr;
  Ref<IBitmap32> picture = CreateBitmap32FromTBitmap32(bitmap.get());
  // Blend mode, so the picture's alpha and the master alpha set later mix with the background.
  if (picture) picture->SetDrawMode(dmBlend);
  return picture;
}

void TPrintWizardPageTemplate::PaintBackground(const Ref<IBitmap32>& target, const TRect& rect) {
  if (!target) return;
  const TPrintWizardPageTemplateProperties& s = Settings();
  // The colour fills the rect first, so a page whose picture is missing or unreadable still has
  // its background.
  target->FillRectS(rect, s.BackgroundColor);
  const std::string name = GetBackgroundFileName();
  if (name.empty()) return;
  Ref<IBitmap32> picture;
  try {
    picture = LoadBackgroundPicture(name);
  } catch (...) {
    // A picture that cannot be decoded draws like a missing one: the page keeps its background colour.
    picture = nullptr;
  }
  if (!picture || picture->Empty()) return;
  picture->SetMasterAlpha(s.PictureOpacity);

  const std::int32_t pw = picture->GetWidth(), ph = picture->GetHeight();
  std::int32_t w = pw, h = ph;
  // Outside stretched mode, a set PictureWidth or PictureHeight (cm) gives the drawn size and a
  // zero side follows from the picture's aspect ratio: width 10 and height 0 with a 400x300
  // picture give 7.5 cm, so at 300 dpi 1181 x 886 pixels. With both at zero the picture's own
  // pixel size is used.
  if (s.BackgroundMode != kBackgroundStretched && (s.PictureWidth != 0 || s.PictureHeight != 0)) {
    double cw = s.PictureWidth, ch = s.PictureHeight;
    if (cw == 0) cw = ch * pw / ph;
    if (ch == 0) ch = cw * ph / pw;
    w = CentimetresToPixels(cw, s.Resolution);
    h = CentimetresToPixels(ch, s.Resolution);
  }
  const TRect source = MakeRect(0, 0, pw, ph);
  auto drawStretched = [&](const Ref<IBitmap32>& dest, const TRect& destRect) {
    // The resampler is chosen for each draw from the source and destination rects; the preview
    // passes true, the final output false.
    picture->SetResamplerIndex(ChooseResampler(source, destRect, !FinalQuality));
    dest->Draw(destRect, source, picture);
  };
  switch (s.BackgroundMode) {
    case kBackgroundCentered: {
      target->FillRectTS(rect, s.BackgroundColor);
      // Centred: a 1000-wide rect and a 600-wide picture start at Left + 200; a picture wider than
      // the rect gets a negative offset.
      const std::int32_t x = rect.Left + (rect.Width() - w) / 2, y = rect.Top + (rect.Height() - h) / 2;
      drawStretched(target, MakeRect(x, y, x + w, y + h));
      break;
    }
    case kBackgroundStretched:
      target->FillRectTS(rect, s.BackgroundColor);
      // Fills the rect and ignores PictureWidth, PictureHeight and the aspect ratio.
      drawStretched(target, rect);
      break;
    case kBackgroundTiled: {
      Ref<IBitmap32> tile = NewBitmap32();
      tile->SetSize(w, h);
      // The tile starts as the background colour with its top byte, the alpha, cleared; the sized
      // picture is blended onto it.
      tile->Clear(s.BackgroundColor & 0x00FFFFFFu);
      drawStretched(tile, MakeRect(0, 0, w, h));
      tile->SetDrawMode(dmOpaque);
      for (std::int32_t y = rect.Top; y < rect.Bottom; y += h)
        for (std::int32_t x = rect.Left; x < rect.Right; x += w) {
          // The last tile of a row or column is cut to what is left; a 250-wide rect with 100-wide
          // tiles draws 100, 100 and 50.
          const std::int32_t cw = std::min(w, rect.Right - x), ch = std::min(h, rect.Bottom - y);
          target->Draw(x, y, MakeRect(0, 0, cw, ch), tile);
        }
      break;
    }
    // Any other mode leaves only the colour fill.
    default: break;
  }
}

// ---- TPrintWizardPageTemplateProjectProperties

TPrintWizardPageTemplateProjectProperties::TPrintWizardPageTemplateProjectProperties() {
  Variables = MakeOwned<TPageTemplateVariableProperties>();
  LanguageNames = MakeOwned<TAlbumLanguageProperties>();
  StartDate = MakeOwned<TCalendarDate>();
  EndDate = MakeOwned<TCalendarDate>();
  // The dates default to the whole of the next year: run in year Y, 1 January to 31 December of Y
  // + 1.
  const int next = CurrentYear() + 1;
  SetFixedDate(*StartDate, EncodeCalendarDay(next, 1, 1));
  SetFixedDate(*EndDate, EncodeCalendarDay(next, 12, 31));
}

bool TPrintWizardPageTemplateProjectProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TProperties::SaveToZirpStream(stream)) return false;
  try {
    bool ok = true;
    TWriteSubChunkScope outer(stream);
    // Three empty strings where the loader reads Author, Caption and Description first; the real
    // texts go in the last sub-chunk, which the loader reads last and which overwrites them.
    for (int i = 0; i < 3; ++i) stream.WriteString("");
    {
      TWriteSubChunkScope variables(stream);
      // X && ok still calls X after a failure, so each later part is written and the format holds;
      // the result is false if any part failed.
      ok = Variables->SaveToZirpStream(stream) && ok;
      variables.Close();
    }
    stream.WriteString("");
    {
      TWriteSubChunkScope start(stream);
      ok = StartDate->SaveToZirpStream(stream) && ok;
      start.Close();
    }
    {
      TWriteSubChunkScope end(stream);
      ok = EndDate->SaveToZirpStream(stream) && ok;
      end.Close();
    }
    ok = SaveCalendarEventTreeList(stream, CalendarEventTrees) && ok;
    {
      TWriteSubChunkScope names(stream);
      ok = LanguageNames->SaveToZirpStream(static_cast<IZirpStream&>(stream)) && ok;
      names.Close();
    }
    {
      TWriteSubChunkScope wide(stream);
      // Four empty wide strings, read into the four texts before the texts sub-chunk overwrites
      // them.
      for (int i = 0; i < 4; ++i) stream.WriteWideString("");
      wide.Close();
    }
    {
      TWriteSubChunkScope texts(stream);
      stream.WriteString(Author);
      stream.WriteString(Caption);
      stream.WriteString(Description);
      stream.WriteString(ReservedText);
      texts.Close();
    }
    outer.Close();
    return ok;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPrintWizardPageTemplateProjectProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  try {
    bool ok = true;
    TReadSubChunkScope outer(stream);
    Author = stream.ReadString();
    Caption = stream.ReadString();
    Description = stream.ReadString();
    // At each end of the sub-chunk the load stops with what it has read; the parts not yet read
    // keep their current values.
    if (stream.EndOfSubChunk()) return true;
    {
      TReadSubChunkScope variables(stream);
      // The results of the variables and the two date reads do not change ok.
      Variables->LoadFromZirpStream(stream);
    }
    if (stream.EndOfSubChunk()) return true;
    ReservedText = stream.ReadString();
    if (stream.EndOfSubChunk()) return true;
    {
      TReadSubChunkScope start(stream);
      StartDate->LoadFromZirpStream(stream);
    }
    if (stream.EndOfSubChunk()) return true;
    {
      TReadSubChunkScope end(stream);
      EndDate->LoadFromZirpStream(stream);
    }
    if (stream.EndOfSubChunk()) return true;
    ok = LoadCalendarEventTreeList(stream, CalendarEventTrees) && ok;
    // From here an early end returns ok, which carries the result of the trees.
    if (stream.EndOfSubChunk()) return ok;
    {
      TReadSubChunkScope names(stream);
      ok = LanguageNames->LoadFromZirpStream(static_cast<IZirpStream&>(stream)) && ok;
    }
    if (stream.EndOfSubChunk()) return ok;
    {
      TReadSubChunkScope wide(stream);
      // Kept only when the chunk ends here; the texts sub-chunk overwrites them when it follows.
      Author = stream.ReadWideString();
      Caption = stream.ReadWideString();
      Description = stream.ReadWideString();
      ReservedText = stream.ReadWideString();
    }
    if (stream.EndOfSubChunk()) return ok;
    {
      TReadSubChunkScope texts(stream);
      Author = stream.ReadString();
      Caption = stream.ReadString();
      Description = stream.ReadString();
      ReservedText = stream.ReadString();
    }
    return ok;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- event-tree list

bool SaveCalendarEventTreeList(TZirpStream& stream, const TCalendarEventTreeList& list) {
  bool ok = true;
  // Layout: a holder with a fixed ID, the tree count, then one sub-chunk for each tree with its
  // class name and its data in a nested stream; LoadCalendarEventTreeList reads the same.
  TWriteSubChunkScope holder(stream, kEventTreeListChunkID);
  stream.WriteInteger(static_cast<std::int32_t>(list.Trees.size()));
  for (const Ref<TCalendarEventTree>& tree : list.Trees) {
    TWriteSubChunkScope entry(stream);
    stream.WriteString(tree->ClassName());
    // A failed tree makes the result false, and the remaining trees are still written.
    ok = WriteNestedStream(stream, [&tree](TZirpStream& nested) { return tree->SaveToZirpStream(nested); }) && ok;
    entry.Close();
  }
  holder.Close();
  return ok;
}

bool LoadCalendarEventTreeList(TZirpStream& stream, TCalendarEventTreeList& list) {
  // Both lists are emptied first, so a load replaces them and never appends.
  list.Trees.clear();
  list.UnknownTrees.clear();
  // Registration comes before GetClass below, so the stored class names can be found.
  RegisterCalendarEventItemClasses();
  RegisterCalendarEventTreeClasses();
  bool ok = true;
  TReadSubChunkScope holder(stream);
  const std::int32_t count = stream.ReadInteger();
  // Each tree takes at least its own sub-chunk header, so a damaged count ends with the chunked
  // stream's error at the holder's end.
  for (std::int32_t i = 0; i < count; ++i) {
    TReadSubChunkScope entry(stream);
    const std::string className = stream.ReadString();
    const TClass cls = GetClass(className);
    // A tree this program does not know is named and stepped over; the project loads without it.
    if (!cls || !cls->InheritsFrom(TCalendarEventTree::StaticClass())) {
      ReportUnknownTree(className, list.UnknownTrees);
      continue;
    }
    auto* tree = dynamic_cast<TCalendarEventTree*>(cls->Create());
    // Skips the entry when Create gives no tree.
    if (!tree) continue;
    const Ref<TCalendarEventTree> held(tree);
    // A tree whose data fails to load is still added, and the result becomes false.
    ok = ReadNestedStream(stream, [&held](TZirpStream& nested) { return held->LoadFromZirpStream(nested); }) && ok;
    list.Trees.push_back(held);
  }
  return ok;
}

// ---- TPrintWizardPageTemplateProject

TPrintWizardPageTemplateProject::TPrintWizardPageTemplateProject() {
  // The base made its first page before this class's page class answered.
  Pages().Clear();
  if (TOwned<TPrintWizardPageTemplate> page = MakeOwned<TPrintWizardPageTemplate>()) {
    // 210 by 297, the A4 proportions.
    page->SetSize(210, 297);
    // detach hands the page over to the page list.
    Pages().Add(page.detach());
  }
  settings_ = MakeOwned<TPrintWizardPageTemplateProjectProperties>();
  // settings_ keeps ownership; the destructor removes the entry before settings_ is freed.
  Properties().Add(TPrintWizardPageTemplateProjectProperties::StaticClass(), settings_.get(), false,
                   GetKindCaption());
}

TPrintWizardPageTemplateProject::~TPrintWizardPageTemplateProject() {
  if (settings_) Properties().Remove(settings_.get());
}

TPrintWizardPageTemplate* TPrintWizardPageTemplateProject::PrintPage(int index) const {
  // nullptr when the page at index is not a print-wizard page.
  return dynamic_cast<TPrintWizardPageTemplate*>(Pages().Page(index));
}

bool TPrintWizardPageTemplateProject::SaveToStreamDefault(TStream& stream) {
  // The Default variants fix the format type and this project's format version.
  return SaveToStream(stream, kPageTemplateProjectFormatType, kPrintWizardProjectFormatVersion);
}

bool TPrintWizardPageTemplateProject::LoadFromStreamDefault(TStream& stream) {
  return LoadFromStream(stream, kPageTemplateProjectFormatType, kPrintWizardProjectFormatVersion);
}

bool TPrintWizardPageTemplateProject::LoadFromFileDefault(const std::string& fileName) {
  return LoadFromFile(fileName, kPageTemplateProjectFormatType, kPrintWizardProjectFormatVersion);
}

bool TPrintWizardPageTemplateProject::SaveToFileDefault(const std::string& fileName) {
  if (IncludeEvents) return SaveToFile(fileName, kPageTemplateProjectFormatType, kPrintWizardProjectFormatVersion);
  std::vector<Ref<TCalendarEventTree>> kept;
  // Without IncludeEvents the trees are moved out, so the file gets an empty tree list; they are
  // swapped back afterwards, also when SaveToFile throws.
  kept.swap(settings_->CalendarEventTrees.Trees);
  try {
    const bool ok = SaveToFile(fileName, kPageTemplateProjectFormatType, kPrintWizardProjectFormatVersion);
    kept.swap(settings_->CalendarEventTrees.Trees);
    return ok;
  } catch (...) {
    kept.swap(settings_->CalendarEventTrees.Trees);
    throw;
  }
}

void TPrintWizardPageTemplateProject::ExportTexts(TStringList& list) {
  const TPrintWizardPageTemplateProjectProperties& s = *settings_;
  std::string caption = s.Caption;
  if (caption.empty()) {
    // Without a caption, the file name minus its folder and extension: '/cal/family.cal' gives
    // 'family'; with no '/' rfind gives npos, npos + 1 is 0 and the whole name is kept.
    caption = FileName().substr(FileName().rfind('/') + 1);
    if (const std::size_t dot = caption.rfind('.'); dot != std::string::npos) caption.resize(dot);
  }
  list.Add("Caption=" + caption);
  // Line breaks are escaped, so each text stays on one line of the list.
  if (!s.Description.empty()) list.Add("Description=" + EscapeLineBreaks(s.Description));
  if (!s.Author.empty()) list.Add("Author=" + s.Author);
  s.Variables->ExportTexts(list);
  TPageTemplateProject::ExportTexts(list);
  if (s.LanguageNames)
    for (const std::string& key : AlbumLanguageNameKeys()) {
      std::string name;
      // Only names the user has not set, and only those GetName answers, are exported under
      // 'Names.' plus the key.
      if (s.LanguageNames->Names.GetValue(key).empty() && s.LanguageNames->GetName(key, name))
        list.Add(kNamesTextKey + key + "=" + name);
    }
  ForEachStoredEvent(s.CalendarEventTrees, [&list](const std::string& key, TCalendarEventProperties& event) {
    if (!event.Title.empty()) list.Add(key + "Title=" + EscapeLineBreaks(event.Title));
    if (!event.Text.empty()) list.Add(key + "Text=" + EscapeLineBreaks(event.Text));
  });
}

void TPrintWizardPageTemplateProject::ImportTexts(TSimpleTranslation& translation) {
  // Nothing is imported when the project's section cannot be loaded.
  if (!translation.LoadSection(FileName(), false, true, false)) return;
  TPageTemplateProject::ImportTexts(translation);
  TPrintWizardPageTemplateProjectProperties& s = *settings_;
  translation.TranslateText("Caption", s.Caption);
  // Translated in the escaped form it was exported in, then unescaped.
  s.Description = UnescapeLineBreaks(translation.Translate("Description", EscapeLineBreaks(s.Description)));
  translation.TranslateText("Author", s.Author);
  s.Variables->ImportTexts(translation);
  if (s.LanguageNames)
    for (const std::string& key : AlbumLanguageNameKeys())
      if (s.LanguageNames->Names.GetValue(key).empty())
        if (const std::string name = translation.Translate(kNamesTextKey + key, {}); !name.empty())
          s.LanguageNames->Defaults.SetValue(key, name);
  ForEachStoredEvent(s.CalendarEventTrees, [&translation](const std::string& key, TCalendarEventProperties& event) {
    // The same keys and empty checks as ExportTexts, so both sides number events alike.
    if (!event.Title.empty()) translation.TranslateText(key + "Title", event.Title);
    if (!event.Text.empty()) translation.TranslateText(key + "Text", event.Text);
  });
}

// ---- owners

TPageTemplateProject* FindOwningProject(TObject* obj) {
  // At most 64 steps up the owners, which ends the walk even when owners form a cycle; an object
  // that takes no owner gives nullptr.
  for (int depth = 0; obj && depth < 64; ++depth) {
    if (auto* project = dynamic_cast<TPageTemplateProject*>(obj)) return project;
    auto* hasOwner = dynamic_cast<IHasOwner*>(obj);
    if (!hasOwner) return nullptr;
    const Ref<IInterface> owner = hasOwner->GetOwner();
    // An owner without an object makes obj null and ends the loop.
    obj = GetObjectOfInterface(owner);
  }
  return nullptr;
}

std::string GetOwningProjectFileName(TObject* obj) {
  TPageTemplateProject* project = FindOwningProject(obj);
  return project ? project->FileName() : std::string();
}

}  // namespace ost
