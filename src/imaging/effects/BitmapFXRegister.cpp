/*
 * Lists the effect classes and registers them at start-up. InitBitmapFXRegisterModule queues
 * RegisterBitmapFX to run after initialization. RegisterBitmapFX registers the effect-tree creator
 * and then hands the class list to RegisterBitmapFXClasses. That function registers each class
 * twice with the plug-in factory: as an on-demand creator under IBitmapFXRender, and as a
 * singleton TInterfaceIdent that pairs the class's GUID with a creator.
 */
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
#include "imaging/effects/FXCrop.h"
#include "imaging/effects/FXFrame.h"
#include "imaging/effects/FXGammaCorrection.h"
#include "imaging/effects/FXHistogramCorrection.h"
#include "imaging/effects/FXMask.h"
#include "imaging/effects/FXMirror.h"
#include "imaging/effects/FXOverlay.h"
#include "imaging/effects/FXRotation.h"
#include "imaging/effects/FXShadow.h"
#include "imaging/effects/FXSharpen.h"
#include "imaging/effects/FXTransformation.h"

namespace ost {

// The static vector is built on the first call and lives for the rest of the program, so the
// returned span stays valid for every caller.
std::span<const TClass> BitmapFXClasses() {
  // The 24 effects in their registration order.
  static const std::vector<TClass> classes = {
      TFXTransparency::StaticClass(),
      TFXTransformation::StaticClass(),
      TFXShadow::StaticClass(),
      TFXCollage::StaticClass(),
      TFXColorFill::StaticClass(),
      TFXColorize::StaticClass(),
      TFXBorder::StaticClass(),
      TFXMask::StaticClass(),
      TFXFrame::StaticClass(),
      TFXColorCorrection::StaticClass(),
      TFXBlur::StaticClass(),
      TFXSharpen::StaticClass(),
      TFXCrop::StaticClass(),
      TFXOverlay::StaticClass(),
      TFXMirror::StaticClass(),
      TFXMirrorV::StaticClass(),
      TFXMirrorH::StaticClass(),
      TFXRotation::StaticClass(),
      TFXContour::StaticClass(),
      TFXGlow::StaticClass(),
      TFXGammaCorrection::StaticClass(),
      TFXBrightnessContrast::StaticClass(),
      TFXHistogramCorrection::StaticClass(),
      TFXAutoLightCorrection::StaticClass(),
  };
  return classes;
}

void RegisterBitmapFXClasses(std::span<const TClass> classes, HMODULE module) {
  const Ref<IPluginInterfaceFactory> plugins = GetPluginFactory();
  // Each class gets its own creators, so classes never share creator state.
  for (TClass cls : classes) {
    plugins->RegisterOnDemand(IBitmapFXRender::IID, Ref<ICreator>(Make<TBitmapFXCreator>(cls)), module, nullptr);
    // The GUID is an instance's answer: one is made to ask it.
    const Ref<ICreator> creator(Make<TBitmapFXCreator>(cls));
    const Ref<IInterfaceIdent> effect = creator->CreateInstance().As<IInterfaceIdent>();
    // A class whose instance lacks IInterfaceIdent keeps its render registration but gets no GUID
    // entry.
    if (!effect) continue;
    // The singleton holds the same creator that was used to ask for the GUID, so a lookup by GUID
    // makes effects of this class through it.
    plugins->RegisterSingleton(IInterfaceIdent::IID,
                               Ref<IInterface>(static_cast<IInterfaceIdent*>(New<TInterfaceIdent>(effect->GetGUID(), creator))),
                               module);
  }
}

void RegisterBitmapFX() {
  // The tree creator is registered before the effect classes, in the same after-initialization
  // call.
  RegisterOnDemandInterface<IBitmapFXTree>(Ref<ICreator>(Make<TBitmapFXTreeCreator>()), HInstance());
  RegisterBitmapFXClasses(BitmapFXClasses());
}

void InitBitmapFXRegisterModule() { GetAfterInitialization()->AddProc(&RegisterBitmapFX); }

}  // namespace ost
