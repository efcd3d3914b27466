/*
 * Stores which picture-list element of the page a caption element belongs to, and finds that
 * element's object. When the caption's own text is empty, that object's caption, or in the preview
 * a default or numbered caption, becomes the text. The linked object is also added to the context
 * for variable resolution.
 */
#include "pages/WexoPageElementPictureText.h"

#include "framework/OwnerTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/PrintPageElementPicture.h"
#include "persistence/PluginStreaming.h"
#include "platform/InterfaceList.h"
#include "platform/SysUtils.h"

namespace ost {

std::string TWexoPageElementPictureTextProperties::GetEditorFrameClassNames() const {
  // Adds the picture text editor frame after the frames the custom text properties list.
  return AppendEditorFrameNames(TWexoPageElementCustomTextProperties::GetEditorFrameClassNames(),
                                {"TWexoPageElementPictureTextPropertyEditorFrame"});
}

bool TWexoPageElementPictureTextProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TWexoPageElementUserTextProperties::SaveToZirpStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    // Written in a sub-chunk of its own after the user text's chunk. LoadFromZirpStream reads it
    // in the same order.
    stream.WriteInteger(PictureNumber);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TWexoPageElementPictureTextProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TWexoPageElementUserTextProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    // A chunk that cannot be read ends in the catch, and load returns false.
    PictureNumber = stream.ReadInteger();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

Ref<ITreeItem> TWexoPageElementPictureText::GetLinkedPicture() {
  const std::int32_t number = CaptionSettings().PictureNumber;
  TPageTemplate* page = GetPageTemplate();
  // A number of 0 or below, or no page, means no link.
  if (number <= 0 || !page) return nullptr;
  std::int32_t seen = 0;
  for (int i = 0; i < page->Elements().GetCount(); ++i) {
    auto* picture = dynamic_cast<TPrintPageElementPicture*>(page->Elements().Element(i));
    // Only picture elements that take their picture from the list are counted. Other elements do
    // not shift the numbering.
    if (!picture || !picture->PrintPictureSettings().FromPictureList) continue;
    // Example with PictureNumber 2 and the elements [list picture, text, picture not from the
    // list, list picture]: the fourth element's object is returned.
    if (++seen == number) {
      const Ref<IInterface> object = picture->GetRenderObject();
      // An element found with no render object, or one that is not an ITreeItem, gives nullptr.
      return object ? object.As<ITreeItem>() : nullptr;
    }
  }
  return nullptr;
}

std::string TWexoPageElementPictureText::GetPictureCaption() { return GetPictureObjectCaption(GetLinkedPicture()); }

std::string TWexoPageElementPictureText::GetText() {
  std::string text = TWexoPageElementUserText::GetText();
  // The element's own text wins. Without a picture number, even an empty text is returned as it
  // is.
  if (!text.empty() || CaptionSettings().PictureNumber <= 0) return text;
  // Outside the preview, the linked picture's caption is shown.
  if (RenderMode != kRenderModePreview) return GetPictureCaption();
  text = GetDefaultCaption();
  // In the preview, an empty default caption falls back to the instance caption, which formats
  // kPictureCaptionOf with the picture number, for example "3".
  return text.empty() ? GetInstanceCaption() : text;
}

std::string TWexoPageElementPictureText::GetInstanceCaption() {
  return Format(kPictureCaptionOf, {std::to_string(CaptionSettings().PictureNumber)});
}

void TWexoPageElementPictureText::ResolveVariables(const std::string& text, Ref<IInterfaceList> context,
                                                   std::string& result) {
  // A null context is replaced by a new list so the linked picture can be added to it.
  if (!context) context = Make<TInterfaceList>();
  // Added only when a linked picture exists. The base then resolves the text with it in the
  // context.
  if (const Ref<ITreeItem> linked = GetLinkedPicture()) context->Add(linked);
  TWexoPageElementUserText::ResolveVariables(text, context, result);
}

}  // namespace ost
