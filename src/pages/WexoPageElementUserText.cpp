#include "pages/WexoPageElementUserText.h"

#include "framework/SimpleTranslation.h"
#include "pages/PageTemplateTools.h"
#include "persistence/PluginStreaming.h"

namespace ost {

std::string TWexoPageElementUserTextProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TWexoPageElementCustomTextProperties::GetEditorFrameClassNames(),
                                {"TWexoPageElementUserTextPropertyEditorFrame"});
}

bool TWexoPageElementUserTextProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TWexoPageElementCustomTextProperties::SaveToZirpStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteWideString("");
    stream.WriteString(Text);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TWexoPageElementUserTextProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TWexoPageElementCustomTextProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    Text = stream.ReadWideString();
    // Older files kept the text only as the wide string.
    if (!stream.EndOfSubChunk()) Text = stream.ReadString();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

void TWexoPageElementUserText::ImportTexts(TSimpleTranslation& translation) {
  TWexoPageElementCustomText::ImportTexts(translation);
  std::string& text = TextSettings().Text;
  text = UnescapeLineBreaks(translation.Translate(TextKey("text"), EscapeLineBreaks(text)));
}

}  // namespace ost
