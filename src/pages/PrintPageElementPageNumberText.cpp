#include "pages/PrintPageElementPageNumberText.h"

#include "pages/PrintWizardPageTemplate.h"
#include "persistence/PluginStreaming.h"

namespace ost {

std::string TPrintPageElementPageNumberTextProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TWexoPageElementCustomTextProperties::GetEditorFrameClassNames(),
                                {"TfraPrintPageElementPageNumberText"});
}

bool TPrintPageElementPageNumberTextProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPrintPageElementUserTextProperties::SaveToZirpStream(stream)) return false;
  try {
    {
      TWriteSubChunkScope empty(stream);
      empty.Close();
    }
    TWriteSubChunkScope chunk(stream);
    stream.WriteBoolean(MirrorOnEvenPages);
    chunk.Close();
    return true;
  } catch (...) {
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
    return false;
  }
}

std::int32_t TPrintPageElementPageNumberText::GetPageNumber() {
  TPageTemplate* page = GetPageTemplate();
  return page ? page->PageNumber : 0;
}

std::string TPrintPageElementPageNumberText::GetDisplayText() {
  const std::string text = TPrintPageElementUserText::GetDisplayText();
  if (!text.empty()) return text;
  if (RenderMode == kRenderModePreview) return kPageNumberPlaceholder;
  return std::to_string(GetPageNumber());
}

void TPrintPageElementPageNumberText::RenderTextLayer(const TRect& rect, const TRect& imageRect, Ref<IBitmap32>& bitmap,
                                                      TFloatMatrix& matrix, const TRect& pageRect) {
  std::uint8_t& alignment = ImageSettings().TextAlignment;
  const std::uint8_t saved = alignment;
  if (PageNumberSettings().MirrorOnEvenPages && GetPageNumber() % 2 == 0 && (saved == 0 || saved == 2))
    alignment = saved == 0 ? 2 : 0;
  try {
    TPrintPageElementUserText::RenderTextLayer(rect, imageRect, bitmap, matrix, pageRect);
  } catch (...) {
    alignment = saved;
    throw;
  }
  alignment = saved;
}

}  // namespace ost
