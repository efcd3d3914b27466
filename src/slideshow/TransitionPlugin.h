// The base class of transitions, as far as the show settings need it: a transition is a plug-in
// class registered with the program's plug-in class registry (GetExternalPluginClasses), and a kind
// whose class function InRandomByDefault answers False starts in every new show's list of
// transitions that random transitions do not pick. The rendering operations of transitions extend
// this class later.
#pragma once

#include <vector>

#include "framework/Plugins.h"

namespace ost {

class TTransitionPluginClassInfo : public TPluginClassInfo {
 public:
  using TPluginClassInfo::TPluginClassInfo;
  virtual bool InRandomByDefault() const = 0;
};

template <class T>
class TTransitionPluginMeta : public TPluginMeta<T, TTransitionPluginClassInfo> {
 public:
  using TPluginMeta<T, TTransitionPluginClassInfo>::TPluginMeta;
  bool InRandomByDefault() const override { return T::InRandomByDefault(); }
};

class TTransitionPlugin : public TPlugin {
  OST_CLASS(TTransitionPlugin, TPlugin)

 public:
  template <class T>
  using ClassFunctions = TTransitionPluginMeta<T>;

  // Class function: random transitions may pick this kind unless the show excludes it.
  static bool InRandomByDefault() { return true; }
};

// The transition classes of Registry (in registration order) that random transitions leave out
// unless a show says otherwise; empty when there is no registry.
std::vector<TClass> CollectTransitionsOutOfRandom(const TPlugins* registry);

}  // namespace ost
