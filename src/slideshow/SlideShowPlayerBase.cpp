#include "slideshow/SlideShowPlayerBase.h"

namespace ost {

namespace {

const TSlideShowPlayerClassInfo* AsPlayerClass(TClass cls) {
  if (!cls || !cls->InheritsFrom(TBaseSlideShowPlayer::StaticClass())) return nullptr;
  return dynamic_cast<const TSlideShowPlayerClassInfo*>(cls);
}

}  // namespace

TClass FindDefaultPlayerClass(const TPlugins* registry) {
  if (!registry) return nullptr;
  TClass first = nullptr;
  for (int i = 0; i < registry->GetCount(); ++i) {
    const TSlideShowPlayerClassInfo* player = AsPlayerClass(registry->GetItem(i)->PluginClass());
    if (!player) continue;
    if (player->IsPreferredPlayerClass()) return player;
    if (!first) first = player;
  }
  return first;
}

TClass FindRegisteredPlayerClass(const TPlugins* registry, std::string_view className) {
  if (!registry || className.empty()) return nullptr;
  return AsPlayerClass(registry->FindPluginClass(className));
}

}  // namespace ost
