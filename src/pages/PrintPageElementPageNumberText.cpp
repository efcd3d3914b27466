/*
 * Streams the page-number text's settings and draws its text with an optionally mirrored
 * alignment. Save writes an empty sub-chunk and then one holding MirrorOnEvenPages; Load passes
 * over the first and reads the second. GetDisplayText falls back from the user's text to a preview
 * placeholder or the page number, and RenderTextLayer swaps left and right alignment on even pages
 * around the base render.
 */
#include "pages/PrintPageElementPageNumberText.h"

#include "pages/PrintWizardPageTemplate.h"
#include "persistence/PluginStreaming.h"

namespace ost {

std::string TPrintPageElementPageNumberTextProperties::GetEditorFrameClassNames() const {
  // The element's own editor frame name is added to the list of the base class.
  return AppendEditorFrameNames(TWexoPageElementCustomTextProperties::GetEditorFrameClassNames(),
                                {"TfraPrintPageElementPageNumberText"});
}

bool TPrintPageElementPageNumberTextProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPrintPageElementUserTextProperties::SaveToZirpStream(stream)) return false;
  try {
    {
      // This empty sub-chunk must stay in step with the sub-chunk that LoadFromZirpStream passes
      // over before reading MirrorOnEvenPages.
      TWriteSubChunkScope empty(stream);
      empty.Close();
    }
    TWriteSubChunkScope chunk(stream);
    stream.WriteBoolean(MirrorOnEvenPages);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPrintPageElementPageNumberTextProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPrintPageElementUserTextProperties::LoadFromZirpStream(stream)) return false;
  try {
    { TReadSubChunkScope skipped(stream); }
    TReadSubChunkScope chunk(stream);
    MirrorOnEvenPages = stream.ReadBoolean();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

std::int32_t TPrintPageElementPageNumberText::GetPageNumber() {
  TPageTemplate* page = GetPageTemplate();
  // Without a page template the number is 0, which counts as even for mirroring.
  return page ? page->PageNumber : 0;
}

std::string TPrintPageElementPageNumberText::GetDisplayText() {
  const std::string text = TPrintPageElementUserText::GetDisplayText();
  // A user text wins over the page number.
  if (!text.empty()) return text;
  // The preview shows the placeholder rather than a number.
  if (RenderMode == kRenderModePreview) return kPageNumberPlaceholder;
  return std::to_string(GetPageNumber());
}

void TPrintPageElementPageNumberText::RenderTextLayer(const TRect& rect, const TRect& imageRect, Ref<IBitmap32>& bitmap,
                                                      TFloatMatrix& matrix, const TRect& pageRect) {
  // A reference to the stored alignment, so the scope below can change it for the base render.
  std::uint8_t& alignment = ImageSettings().TextAlignment;
  std::uint8_t drawn = alignment;
  // Only 0 and 2 are swapped; any other alignment stays. Example: page 4 with alignment 0 draws
  // with 2; page 3 keeps 0.
  if (PageNumberSettings().MirrorOnEvenPages && GetPageNumber() % 2 == 0 && (drawn == 0 || drawn == 2))
    drawn = drawn == 0 ? 2 : 0;
  // The base class reads the alignment from the settings, so the mirrored value is set there
  // through a scope that covers only the base call.
  const TSettingScope<std::uint8_t> mirrored(alignment, drawn);
  TPrintPageElementUserText::RenderTextLayer(rect, imageRect, bitmap, matrix, pageRect);
}

}  // namespace ost
