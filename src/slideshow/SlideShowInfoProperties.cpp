#include "slideshow/SlideShowInfoProperties.h"

#include <cstdint>

#include "persistence/PluginStreaming.h"

namespace ost {

std::string TSlideShowInfoProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TProperties::GetEditorFrameClassNames(), {"TSlideShowPropertiesSlideShowInfoFrame"});
}

bool TSlideShowInfoProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    stream.WriteString(Author);
    stream.WriteString(Title);
    stream.WriteString(Description);
    stream.WriteString(Copyright);
    TWriteSubChunkScope chunk(stream);
    if (dataBlock_ && dataBlock_->GetSize() > 0) {
      if (dataBlock_->GetSize() > INT32_MAX) return false;
      stream.WriteBuffer(dataBlock_->GetMemory(), static_cast<std::int32_t>(dataBlock_->GetSize()));
    }
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TSlideShowInfoProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    std::string author = stream.ReadString();
    std::string title = stream.ReadString();
    std::string description = stream.ReadString();
    std::string copyright = stream.ReadString();
    TOwned<TMemoryStream> block;
    {
      // The sub-chunk's length is checked against the bytes present, so the block cannot ask for
      // more memory than the stream holds.
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() > 0) {
        block.reset(New<TMemoryStream>());
        block->SetSize(chunk.ContentSize());
        stream.ReadBuffer(block->GetMemory(), chunk.ContentSize());
        block->SetPosition(0);
      }
    }
    Author = std::move(author);
    Title = std::move(title);
    Description = std::move(description);
    Copyright = std::move(copyright);
    if (block) dataBlock_ = std::move(block);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

void TSlideShowInfoProperties::Assign(TPersistent* source) {
  // The stored form keeps a present block when the source has none, which is right for reading a
  // document but would leave a reset or copied set with a block its source does not have.
  if (auto* info = dynamic_cast<TSlideShowInfoProperties*>(source); info && info != this && !info->dataBlock_)
    dataBlock_.reset();
  TProperties::Assign(source);
}

}  // namespace ost
