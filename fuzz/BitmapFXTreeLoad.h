// Loads arbitrary bytes as an effect-tree file and applies what was read to a small picture. Used by
// the fuzz target and by the test that replays its corpus; both register the services and effects
// first (the fuzz target through the program's start-up, the test through its own helper).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/InterfaceFactoryInt.h"
#include "persistence/StreamImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/effects/BitmapFXImp.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost::fuzz {

inline void LoadAndApplyBitmapFXTree(const std::uint8_t* data, std::size_t size) {
  const Ref<IMemoryStream> stream(Make<TMemoryStreamImp>());
  if (size > 0) stream->WriteBuffer(data, static_cast<std::int32_t>(size));
  stream->SetPosition(0);
  const Ref<TBitmapFXTree> tree = Make<TBitmapFXTree>();
  if (!tree->LoadFromIStream(stream, nullptr)) return;
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(8, 6);
  picture->Clear(0xFF406080);
  TFloatMatrix matrix = IdentityMatrix;
  try {
    ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree.get())), picture, matrix, true, 96, 1);
  } catch (const Exception&) {
    // An effect may refuse its settings with an error; that is no fault.
  }
}

}  // namespace ost::fuzz
