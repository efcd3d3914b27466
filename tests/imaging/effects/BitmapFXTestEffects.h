// Two small effects for the framework tests: one that moves the picture right by Dx pixels (through
// the matrix), and a collage whose IncludeSource is a setting. Both store their setting in a
// sub-chunk of their own, as real effects do.
#pragma once

#include "framework/DirManagerImp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXImp.h"
#include "imaging/effects/BitmapFXRegister.h"
#include "imaging/effects/EffectsModule.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"

namespace ost::test {

inline constexpr TGUID kShiftFXGUID{"{11111111-2222-3333-4455-66778899AABB}"};
inline constexpr TGUID kCollageFXGUID{"{A0A1A2A3-B0B1-C0C1-D0D1-D2D3D4D5D6D7}"};

class TShiftProperty : public TBitmapFXProperty {
  OST_CLASS(TShiftProperty, TBitmapFXProperty)

 public:
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override {
    if (!Inherited::SaveData(stream, header)) return false;
    TWriteSubChunkScope scope(stream);
    stream.WriteInteger(Dx);
    scope.Close();
    return true;
  }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override {
    if (!Inherited::LoadData(stream, header)) return false;
    TReadSubChunkScope scope(stream);
    Dx = stream.ReadInteger();
    return true;
  }
  std::int32_t Dx = 0;
};

class TShiftFX : public TBitmapFX {
  OST_CLASS(TShiftFX, TBitmapFX)

 public:
  std::string GetCaption() override { return "Verschieben"; }
  TClass GetPropertyClass() const override { return TShiftProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kShiftFXGUID; }
  void Apply(Ref<IBitmap32>&, TFloatMatrix& matrix) override {
    TranslateMatrix(matrix, static_cast<float>(Settings()->Dx), 0);
  }
  TShiftProperty* Settings() const { return static_cast<TShiftProperty*>(Property()); }
};

class TCollageProperty : public TBitmapFXProperty {
  OST_CLASS(TCollageProperty, TBitmapFXProperty)

 public:
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override {
    if (!Inherited::SaveData(stream, header)) return false;
    TWriteSubChunkScope scope(stream);
    stream.WriteBoolean(IncludeSource);
    scope.Close();
    return true;
  }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override {
    if (!Inherited::LoadData(stream, header)) return false;
    TReadSubChunkScope scope(stream);
    IncludeSource = stream.ReadBoolean();
    return true;
  }
  bool IncludeSource = false;
};

class TTestCollageFX : public TBitmapFXCustomCollage {
  OST_CLASS(TTestCollageFX, TBitmapFXCustomCollage)

 public:
  std::string GetCaption() override { return "Vervielfachen"; }
  TClass GetPropertyClass() const override { return TCollageProperty::StaticClass(); }
  TGUID GetEffectGUID() const override { return kCollageFXGUID; }
  bool GetIncludeSource() override { return static_cast<TCollageProperty*>(Property())->IncludeSource; }
};

// The two test effects registered as the start-up registers effects, over the services that the
// fixture Base starts (the tests of the layers above name a set of the start-up module).
template <class Base>
class TEffectsTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    RegisterTestEffects();
  }
  static void RegisterTestEffects() {
    const TClass classes[] = {TShiftFX::StaticClass(), TTestCollageFX::StaticClass()};
    RegisterBitmapFXClasses(classes);
  }

  static Ref<TBitmapFXTree> NewTree() { return Make<TBitmapFXTree>(); }
  // A new effect added to List.
  template <class T>
  static T* AddEffect(const Ref<ITreeItemList>& list) {
    T* effect = New<T>();
    list->Add(Ref<ITreeItem>(static_cast<ITreeItem*>(effect)));
    return effect;
  }
  static TShiftFX* AddShift(const Ref<ITreeItemList>& list, std::int32_t dx) {
    TShiftFX* effect = AddEffect<TShiftFX>(list);
    effect->Settings()->Dx = dx;
    return effect;
  }
};

// The effect tests of this layer: the effects layer's start-up set (with the effect tree's creator and
// the effects it registers), and the two test effects.
class TEffectsTest : public TEffectsTestOn<TLayerSetTest<kEffectsModule>> {};

}  // namespace ost::test
