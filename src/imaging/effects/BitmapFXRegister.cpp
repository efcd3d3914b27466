#include "imaging/effects/BitmapFXRegister.h"

#include <vector>

#include "framework/AfterInitialization.h"
#include "imaging/effects/BitmapFXImp.h"
#include "imaging/effects/FXBlur.h"
#include "imaging/effects/FXBorder.h"
#include "imaging/effects/FXBrightnessContrast.h"
#include "imaging/effects/FXCollage.h"
#include "imaging/effects/FXColor.h"
#include "imaging/effects/FXColorCorrection.h"
#include "imaging/effects/FXContour.h"
#include "imaging/effects/FXGammaCorrection.h"
#include "imaging/effects/FXHistogramCorrection.h"
#include "imaging/effects/FXMask.h"
#include "imaging/effects/FXShadow.h"
#include "imaging/effects/FXSharpen.h"
#include "imaging/effects/FXTransformation.h"

namespace ost {

std::span<const TClass> BitmapFXClasses() {
  // The effects are added here in the order the plug-in factory lists them.
  static const std::vector<TClass> classes = {
      TFXTransparency::StaticClass(),         // 1
      TFXTransformation::StaticClass(),       // 2
      TFXShadow::StaticClass(),               // 3
      TFXCollage::StaticClass(),              // 4
      TFXColorFill::StaticClass(),            // 5
      TFXColorize::StaticClass(),             // 6
      TFXBorder::StaticClass(),               // 7
      TFXMask::StaticClass(),                 // 8
      TFXColorCorrection::StaticClass(),      // 10
      TFXBlur::StaticClass(),                 // 11
      TFXSharpen::StaticClass(),              // 12
      TFXContour::StaticClass(),              // 19
      TFXGlow::StaticClass(),                 // 20
      TFXGammaCorrection::StaticClass(),      // 21
      TFXBrightnessContrast::StaticClass(),   // 22
      TFXHistogramCorrection::StaticClass(),  // 23
      TFXAutoLightCorrection::StaticClass(),  // 24
  };
  return classes;
}

void RegisterBitmapFXClasses(std::span<const TClass> classes, HMODULE module) {
  const Ref<IPluginInterfaceFactory> plugins = GetPluginFactory();
  for (TClass cls : classes) {
    plugins->RegisterOnDemand(IBitmapFXRender::IID, Ref<ICreator>(Make<TBitmapFXCreator>(cls)), module, nullptr);
    // The GUID is an instance's answer: one is made to ask it.
    const Ref<ICreator> creator(Make<TBitmapFXCreator>(cls));
    const Ref<IInterfaceIdent> effect = creator->CreateInstance().As<IInterfaceIdent>();
    if (!effect) continue;
    plugins->RegisterSingleton(IInterfaceIdent::IID,
                               Ref<IInterface>(static_cast<IInterfaceIdent*>(New<TInterfaceIdent>(effect->GetGUID(), creator))),
                               module);
  }
}

void RegisterBitmapFX() {
  RegisterOnDemandInterface<IBitmapFXTree>(Ref<ICreator>(Make<TBitmapFXTreeCreator>()), HInstance());
  RegisterBitmapFXClasses(BitmapFXClasses());
}

void InitBitmapFXRegisterModule() { GetAfterInitialization()->AddProc(&RegisterBitmapFX); }

}  // namespace ost
