// The document information of a slide show: title, description, copyright, author and an opaque
// data block that this program keeps without reading it. The document's metadata interface reads
// and writes the four texts, and text variables show them.
//
// Stored form, after the data of TProperties: strings Author, Title, Description, Copyright, then
// one sub-chunk holding the data block's bytes (empty when there is none). Reading a non-empty
// sub-chunk replaces the block by those bytes (positioned at 0); an empty one keeps the block there
// is, so that reading a document without a block into an object leaves the object's own.
//
// Threads: no lock: used on the main thread.
#pragma once

#include <string>

#include "persistence/Properties.h"
#include "platform/Streams.h"

namespace ost {

class TSlideShowInfoProperties : public TProperties {
  OST_CLASS(TSlideShowInfoProperties, TProperties)

 public:
  std::string GetEditorFrameClassNames() const override;
  // Any error answers False.
  bool SaveToZirpStream(TZirpStream& stream) override;
  // Any error answers False and leaves the object as it was.
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // From another document-information set the data block is taken as the source has it: a copy of
  // the source's block, or none. Other sources as TProperties.
  void Assign(TPersistent* source) override;

  std::string Title, Description, Copyright, Author;

  // The data block; nullptr when there is none.
  TMemoryStream* GetDataBlock() const { return dataBlock_.get(); }
  void SetDataBlock(TOwned<TMemoryStream> value) { dataBlock_ = std::move(value); }

 private:
  TOwned<TMemoryStream> dataBlock_;
};

}  // namespace ost
