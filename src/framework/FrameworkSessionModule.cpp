// The framework's session module, in a unit of its own: the tools, which start no session, do not
// link the timer manager, the hints and the progress reports.
#include "framework/ErrorCounterImp.h"
#include "framework/FrameworkModule.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/NotifyHintImp.h"
#include "framework/ProgressImp.h"
#include "framework/TimerManagerImp.h"

namespace ost {

void StartFrameworkSessionModule() {
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  factory->RegisterSingleton(ITimerManager::IID, Make<TTimerManager>(), HInstance());
  factory->RegisterOnDemand(IErrorCounter::IID, Make<TIErrorCounterCreator>(), HInstance());
  factory->RegisterOnDemand(IProgress::IID, Make<TIProgressCreator>(), HInstance());
  factory->RegisterOnDemand(INotifyHint::IID, Make<TIBalloonHintCreator>(), HInstance());
}

}  // namespace ost
