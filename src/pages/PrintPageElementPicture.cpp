/*
 * Makes the picture element draw the picture the page renderer assigns from the picture list.
 * SetRenderObject keeps the object and, with FromPictureList, copies its file name into
 * PictureFile, which GetImageFileName, DecodeAhead and CreateImageBitmap then use. GetText and
 * GetDisplayText give the object's caption, or a placeholder in the preview;
 * GetPictureObjectCaption builds it from the object and its ancestors. CreatePlaceholderBitmap
 * stands in whenever no picture comes back.
 */
#include "pages/PrintPageElementPicture.h"

#include "framework/DisplayText.h"
#include "framework/FileTools.h"
#include "framework/TreeTools.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/RectTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/FailureReport.h"
#include "platform/SysUtils.h"
#include "slideshow/SlideShowObjectImp.h"
#include "slideshow/SlideShowObjectListImp.h"

namespace ost {

namespace {

// The placeholder's fill; the next constant colours its frame, diagonals and file name.
constexpr TColor32 kMissingPictureColor = 0xFFFFFFFF;
constexpr TColor32 kMissingPictureMarks = 0xFF000000;

}  // namespace

// ---- TPrintPageElementPictureProperties

TPrintPageElementPictureProperties::TPrintPageElementPictureProperties() {
  // Defaults that differ from the inherited picture element: caption font size 8 and alignment 1.
  TextFont.SetSize(8);
  TextAlignment = 1;
}

bool TPrintPageElementPictureProperties::SaveToZirpStream(TZirpStream& stream) {
  // The four flags must be written in the order LoadFromZirpStream reads them, or a stored project
  // swaps its flags; && skips the sub-chunk when the base write failed.
  return TWexoPageElementPictureProperties::SaveToZirpStream(stream) && WriteSettingsSubChunk(stream, [&] {
    for (bool b : {FromPictureList, TakesNextPicture, AutoRotate, ShowPictureCaption}) stream.WriteBoolean(b);
  });
}

bool TPrintPageElementPictureProperties::LoadFromZirpStream(TZirpStream& stream) {
  // A failed base load leaves all four flags at their current values.
  return TWexoPageElementPictureProperties::LoadFromZirpStream(stream) && ReadSettingsSubChunk(stream, [&] {
    for (bool* b : {&FromPictureList, &TakesNextPicture, &AutoRotate, &ShowPictureCaption}) *b = stream.ReadBoolean();
  });
}

// ---- TPrintPageElementPicture

std::string TPrintPageElementPicture::GetImageFileName() {
  // The template lookup keeps names stored in templates inside the template folders; a name the
  // picture list located is a file the user chose, wherever it lies.
  const std::string& file = PrintPictureSettings().PictureFile;
  // The list's file is used only for a list element that has an object and a name that is a
  // package entry (a '|' anywhere) or an existing file; a list picture deleted since falls back to
  // the template-folder lookup.
  if (PrintPictureSettings().FromPictureList && renderObject_ && !file.empty() &&
      (file.find('|') != std::string::npos || IsExistingFile(file)))
    return file;
  return TWexoPageElementPicture::GetImageFileName();
}

bool TPrintPageElementPicture::HasContent() {
  // Only output rendering of a list element without an object has no content, so the preview still
  // draws the placeholder.
  return !(RenderMode == kRenderModeOutput && !renderObject_ && PrintPictureSettings().FromPictureList);
}

Ref<IBitmap32> TPrintPageElementPicture::LoadImage() {
  return LoadCachedPicture(ResolveFileName(ImageSettings().BackgroundFile), 0, 0);
}

std::string TPrintPageElementPicture::GetText() {
  const TPrintPageElementPictureProperties& s = PrintPictureSettings();
  // A fixed text unless both flags are set; then the preview gets '' (GetDisplayText puts the
  // placeholder in) and output the object's caption, '' with no object.
  if (!s.ShowPictureCaption || !s.FromPictureList) return s.Text;
  if (RenderMode == kRenderModePreview) return {};
  return GetPictureObjectCaption(renderObject_);
}

std::string TPrintPageElementPicture::GetDisplayText() {
  const std::string text = TWexoPageElementPicture::GetDisplayText();
  const TPrintPageElementPictureProperties& s = PrintPictureSettings();
  if (s.ShowPictureCaption && s.FromPictureList && RenderMode == kRenderModePreview) return kPictureCaptionPlaceholder;
  return text;
}

Ref<IBitmap32> TPrintPageElementPicture::CreateImageBitmap(int width, int height, const TRect& pageRect) {
  Ref<IBitmap32> bitmap = TWexoPageElementPicture::CreateImageBitmap(width, height, pageRect);
  // Turns only with AutoRotate set and when TurnedPictureFitsLarger answers true for the element's
  // rectangle.
  if (bitmap && PrintPictureSettings().AutoRotate &&
      TurnedPictureFitsLarger(bitmap->GetWidth(), bitmap->GetHeight(), {0, 0, width, height}))
    bitmap->Rotate90(nullptr);
  // A null bitmap from the base becomes the placeholder.
  return bitmap ? bitmap : CreatePlaceholderBitmap(width, height);
}

bool TPrintPageElementPicture::DecodeAhead(const TRect& pageRect) {
  TRect element;
  // Decoding ahead happens only for output and only when the element has a rectangle on the page.
  if (RenderMode != kRenderModeOutput || !ElementRect(pageRect, element)) return false;
  // The name and size TWexoPageElementPicture::CreateImageBitmap asks LoadCachedPicture for.
  const std::string name = GetImageFileName();
  // A name starting with '|' is passed on without a file check; any other name must exist.
  if (name.empty() || (name[0] != '|' && !IsExistingFile(name))) return false;
  // The element rectangle's size, so the decode matches the request CreateImageBitmap makes later.
  return StartDecodeAhead(name, element.Width(), element.Height());
}

Ref<IBitmap32> TPrintPageElementPicture::CreatePlaceholderBitmap(int width, int height) {
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->SetSize(width, height);
  bitmap->Clear(kMissingPictureColor);
  const std::string& file = PrintPictureSettings().PictureFile;
  // Marks appear only outside output and only when a file is named, so the user sees which picture
  // is missing.
  if (RenderMode != kRenderModeOutput && !file.empty()) {
    bitmap->FrameRectS(0, 0, width, height, kMissingPictureMarks);
    // Both diagonals; width - 1 and height - 1 are the last pixel coordinates.
    bitmap->LineS(0, 0, width - 1, height - 1, kMissingPictureMarks, true);
    bitmap->LineS(0, height - 1, width - 1, 0, kMissingPictureMarks, true);
    try {
      Bitmap32TextOut(bitmap, 10, 10, kMissingPictureMarks, kDTLeft, file);
    } catch (...) {
      // Without a font the marks alone show the missing picture.
      ReportCaughtFailure("Der Name des fehlenden Bildes konnte nicht geschrieben werden");
    }
  }
  return bitmap;
}

void TPrintPageElementPicture::ResolveVariables(const std::string& text, Ref<IInterfaceList> context,
                                                std::string& result) {
  // A nil context becomes a new list so the object can join it before the inherited resolve.
  if (!context) context = Make<TInterfaceList>();
  if (renderObject_) context->Add(renderObject_);
  TWexoPageElementPicture::ResolveVariables(text, context, result);
}

std::string TPrintPageElementPicture::GetInstanceCaption() {
  const std::string caption = PluginClass()->GetCaption();
  // Forms: 'caption (file)' for a fixed picture, 'caption (list text)' before an object is set,
  // 'caption (list text - n)' with a 1-based position.
  if (!PrintPictureSettings().FromPictureList) return Format("%s (%s)", {caption, PrintPictureSettings().PictureFile});
  if (!renderObject_) return Format("%s (%s)", {caption, kPictureFromListCaption});
  // Stays 0 for an object that is neither a slide-show object in a list nor a tree item.
  int position = 0;
  if (TSlideShowObject* object = SlideShowObjectOf(renderObject_)) {
    if (TSlideShowObjectList* list = object->OwnerList()) position = list->IndexOf(object) + 1;
  } else if (const Ref<ITreeItem> item = renderObject_.As<ITreeItem>()) {
    position = IndexOfItem(item) + 1;
  }
  return Format("%s (%s - %d)", {caption, kPictureFromListCaption, std::to_string(position)});
}

void TPrintPageElementPicture::SetRenderObject(const Ref<IInterface>& obj) {
  TPrintPageElementPictureProperties& s = PrintPictureSettings();
  // Clears the last list picture's file first, so a nil object leaves no stale PictureFile; a
  // fixed picture keeps its file.
  if (s.FromPictureList) s.PictureFile.clear();
  renderObject_ = obj;
  if (!obj || !s.FromPictureList) return;
  if (const Ref<IFileReferences> files = obj.As<IFileReferences>()) {
    // The object's resolved name, else its stored name when that is empty.
    s.PictureFile = files->GetFileName();
    if (s.PictureFile.empty()) s.PictureFile = files->GetStoredFileName();
  }
}

std::string GetPictureObjectCaption(const Ref<IInterface>& obj) {
  if (!obj) return {};
  std::string result = GetDisplayText(obj);
  // False at the first ancestor that ends the walk; else its text joins the caption.
  const auto add = [&](const Ref<IInterface>& ancestor) {
    if (!ancestor || ancestor.As<ICollection>() || ancestor.As<IChapter>()) return false;
    // An object with a file of its own (a picture, a sound); tree items of objects without files
    // answer file references with none.
    if (const Ref<IFileReferences> files = ancestor.As<IFileReferences>(); files && files->GetFileCount() > 0)
      return false;
    const std::string text = GetDisplayText(ancestor);
    // Empty ancestor texts are skipped without ending the walk; e.g. 'Beach' in 'Day 2' in 'Trip'
    // gives 'Beach\r\nDay 2\r\nTrip'.
    if (!text.empty()) result += (result.empty() ? "" : "\r\n") + text;
    return true;
  };
  if (TSlideShowObject* object = SlideShowObjectOf(obj)) {
    // A slide-show object outside any list gets only its own text.
    if (!object->OwnerList()) return result;
    // The loop body is empty: add both appends and decides whether the walk goes on.
    for (TSlideShowObject* parent = object->GetParentObject(); parent && add(Ref<IInterface>(parent->ObjectInterface()));
         parent = parent->GetParentObject()) {
    }
  } else if (const Ref<ITreeItem> item = obj.As<ITreeItem>()) {
    for (Ref<ITreeItem> parent = GetParentItem(item); parent && add(Ref<IInterface>(parent)); parent = GetParentItem(parent)) {
    }
  }
  return result;
}

}  // namespace ost
