// The calendar project the desktop program loads: a page-template project whose pages carry a
// background (colour and an optional picture) and a size in centimetres, and whose settings carry
// the calendar: caption, description, author, user variables, month and weekday names, the calendar
// event trees and the calendar's start and end dates.
//
// Stored forms (inside the page and settings chunks of the project file):
//   page settings     the base page settings, then a sub-chunk { PageWidth f64, PageHeight f64,
//                     Resolution f64, BackgroundColor i32, SizeUnit u8, BackgroundFile string,
//                     BackgroundMode u8, PictureWidth f64, PictureHeight f64, PictureOpacity u8 }
//   page              the base page's data, then one empty sub-chunk
//   project settings  one sub-chunk holding, in order: three strings written empty (older writers:
//                     author, caption, description); a sub-chunk with the variables; one string
//                     written empty (older: the reserved text); a sub-chunk with StartDate and one
//                     with EndDate; a sub-chunk of ID 1 with the event trees; a sub-chunk with the
//                     month and weekday names; a sub-chunk with four empty wide strings (older:
//                     author, caption, description, reserved text); a sub-chunk with Author, Caption,
//                     Description and ReservedText. The reader stops where the outer sub-chunk ends,
//                     and later parts overwrite what earlier ones gave.
//   event-tree list   a sub-chunk of ID 1 { count i32, per tree a sub-chunk { class name, a nested
//                     chunked stream (own header) holding the tree } }
//
// Threads: none of their own: a project is loaded, laid out and rendered by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "framework/FileReferencesInt.h"
#include "pages/AlbumLanguageProperties.h"
#include "pages/CalendarDate.h"
#include "pages/CalendarEventTree.h"
#include "pages/PageTemplateProject.h"
#include "pages/PageTemplateVariables.h"
#include "pages/RenderObjectInt.h"
#include "platform/Color32.h"
#include "platform/Localizer.h"

namespace ost {

inline constexpr std::int32_t kPrintWizardProjectFormatVersion = 768;
inline constexpr std::int32_t kEventTreeListChunkID = 1;

// Background picture modes.
enum : std::uint8_t { kBackgroundCentered = 0, kBackgroundStretched = 1, kBackgroundTiled = 2 };

class TPrintWizardPageTemplateProperties : public TPageTemplateProperties {
  OST_CLASS(TPrintWizardPageTemplateProperties, TPageTemplateProperties)

 public:
  std::string GetEditorFrameClassNames() const override { return "TPrintWizardPageTemplatePropertiesEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Centimetres; set through the page, which keeps the base size in step.
  double PageWidth = 21.0;
  double PageHeight = 29.7;
  // Dots per inch the page is rendered at; set by the render engine.
  double Resolution = 0;
  TColor32 BackgroundColor = 0xFFFFFFFF;
  // Stored with the page; nothing interprets it.
  std::uint8_t SizeUnit = 0;
  std::string BackgroundFile;
  std::uint8_t BackgroundMode = kBackgroundStretched;
  // Centimetres, for the centred and tiled modes; 0 takes the other side with the picture's aspect.
  double PictureWidth = 0;
  double PictureHeight = 0;
  std::uint8_t PictureOpacity = 255;
};

class TPrintWizardPageTemplate
    : public Implements<TPageTemplate, IPrintWizardPageTemplate, IFileReferences> {
  OST_CLASS(TPrintWizardPageTemplate, TPageTemplate)

 public:
  TClass GetPropertiesClass() const override { return TPrintWizardPageTemplateProperties::StaticClass(); }
  bool LoadFromZirpStream(TZirpStream& stream) override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  // The stored form, then the page's date, quality, tag and chapter-number text.
  void Assign(TPersistent* source) override;
  Ref<IStringList> GetUsedFiles() override;
  void ReplaceUsedFile(const std::string& oldName, const std::string& newName) override;

  // The background file resolved against the owning project's file and the template folders.
  virtual std::string GetBackgroundFileName();
  virtual void SetBackgroundFileName(const std::string& name) { Settings().BackgroundFile = name; }
  // Fills Rect with the background colour, then draws the background picture, when one can be
  // loaded, centred, stretched or tiled.
  virtual void PaintBackground(const Ref<IBitmap32>& target, const TRect& rect);
  virtual void SetTag(std::int32_t value) { Tag = value; }

  // Sizes in centimetres; the base size follows rounded.
  void SetPageWidth(double value);
  void SetPageHeight(double value);
  TPrintWizardPageTemplateProperties& Settings() const {
    return static_cast<TPrintWizardPageTemplateProperties&>(*Properties());
  }

  // IFileReferences: the background file.
  std::string GetFileName() override { return GetBackgroundFileName(); }
  void SetFileName(const std::string& name) override { SetBackgroundFileName(name); }
  Ref<IStringList> GetFileNames() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override { return Settings().BackgroundFile; }
  void AddFileName(const std::string& name) override { SetBackgroundFileName(name); }
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  // False only for previews, which take the bitmap cache and the fastest resampler.
  bool FinalQuality = true;
  std::int32_t Tag = 0;
  std::string ChapterNumberText;
  // The date the page stands for; the renderer's page items give it to their page copies.
  TDateTime CalendarDate = 0;

 private:
  Ref<IBitmap32> LoadBackgroundPicture(const std::string& name);
};

class TPrintWizardPageTemplateProjectProperties : public TProperties {
  OST_CLASS(TPrintWizardPageTemplateProjectProperties, TProperties)

 public:
  // StartDate and EndDate: 1 January and 31 December of the year after the current one.
  TPrintWizardPageTemplateProjectProperties();
  std::string GetEditorFrameClassNames() const override {
    return "TPrintWizardPageTemplateProjectPropertiesEditorFrame,TPageTemplateVariablesPropertiesEditorFrame";
  }
  bool SaveToZirpStream(TZirpStream& stream) override;
  // False on an exception, or when the event trees or the names report failure.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  std::string Caption;
  std::string Description;
  std::string Author;
  // Stored and loaded; nothing reads it.
  std::string ReservedText;
  TOwned<TPageTemplateVariableProperties> Variables;
  TOwned<TAlbumLanguageProperties> LanguageNames;
  TCalendarEventTreeList CalendarEventTrees;
  TOwned<TCalendarDate> StartDate;
  TOwned<TCalendarDate> EndDate;
};

class TPrintWizardPageTemplateProject : public Implements<TPageTemplateProject, IPrintWizardProject> {
  OST_CLASS(TPrintWizardPageTemplateProject, TPageTemplateProject)

 public:
  // One empty print-wizard page of 210 x 297; the settings in the settings list as "Vorlagen-Projekt".
  TPrintWizardPageTemplateProject();
  ~TPrintWizardPageTemplateProject() override;

  static std::string GetKindCaption() { return "Vorlagen-Projekt"; }
  TClass GetPageTemplateClass() const override { return TPrintWizardPageTemplate::StaticClass(); }
  virtual bool SaveToStreamDefault(TStream& stream);
  virtual bool LoadFromStreamDefault(TStream& stream);
  // Without IncludeEvents the file carries an empty event-tree list; the project keeps its trees.
  virtual bool SaveToFileDefault(const std::string& fileName);
  virtual bool LoadFromFileDefault(const std::string& fileName);
  // "Caption=" (the file's bare name when the caption is empty), "Description=" with line breaks as
  // "#13#10" and "Author=" when set, the variables' texts, then the pages' texts; then the month and
  // weekday names the project leaves to the built-in ones ("Names.january=Januar", "Names.mondayshort=Mo")
  // and the titles and texts of the events of its stored event trees, by the tree's and the event's
  // place ("Tree0Event3Title=Tag der Arbeit", "Tree0Event3Text=..." when the event has a text).
  void ExportTexts(TStringList& list) override;
  // Only when Translation has a section for the project's file: the pages' texts, then caption,
  // description, author and the variables where the section has them, then the built-in names (the
  // names the project sets itself are its own wording and stay) and the events' texts.
  void ImportTexts(TSimpleTranslation& translation) override;

  TPrintWizardPageTemplateProjectProperties& Settings() const { return *settings_; }
  TPrintWizardPageTemplate* PrintPage(int index) const;

  // The picture list's object tree while the calendar renderer lays the project out.
  Ref<ITree> ObjectTree;
  bool IncludeEvents = false;
  // The language of the project's texts as they are now (not stored): German, the program's own,
  // until a language file's texts are put in.
  std::int32_t TextLanguage = kLanguageGerman;

 private:
  TOwned<TPrintWizardPageTemplateProjectProperties> settings_;
};

// The page-template project up Obj's owner chain (Obj itself when it is one); nullptr when none.
TPageTemplateProject* FindOwningProject(TObject* obj);
// Its file name; '' without project.
std::string GetOwningProjectFileName(TObject* obj);

// The event-tree list as stored in the project settings (a sub-chunk of ID 1). Loading clears the
// list; trees of unknown classes are skipped; the answer is the conjunction of the trees' answers.
bool SaveCalendarEventTreeList(TZirpStream& stream, const TCalendarEventTreeList& list);
bool LoadCalendarEventTreeList(TZirpStream& stream, TCalendarEventTreeList& list);

}  // namespace ost
