#include "slideshow/TransitionPlugin.h"

namespace ost {

std::vector<TClass> CollectTransitionsOutOfRandom(const TPlugins* registry) {
  std::vector<TClass> classes;
  if (!registry) return classes;
  for (int i = 0; i < registry->GetCount(); ++i) {
    TClass cls = registry->GetItem(i)->PluginClass();
    if (!cls || !cls->InheritsFrom(TTransitionPlugin::StaticClass())) continue;
    const auto* transition = dynamic_cast<const TTransitionPluginClassInfo*>(cls);
    if (transition && !transition->InRandomByDefault()) classes.push_back(cls);
  }
  return classes;
}

}  // namespace ost
