// The base class of slide-show players, as far as the show settings need it: a player is a plug-in
// class registered with the program's plug-in class registry (GetExternalPluginClasses), and the
// show settings name the class that plays the show. The program itself registers no player; the
// frame loop, clock and output of a player extend this class later.
#pragma once

#include <type_traits>

#include "framework/Plugins.h"

namespace ost {

// Answered by player classes that ask to be chosen before the other registered players when a show
// names no player of its own.
class IPreferredSlideShowPlayer : public IInterface {
  OST_INTERFACE(IInterface, "{9EFDA2D7-E2ED-4605-B73D-ABD85DB7E3C8}")
};

// The metaclass of player classes: whether the class implements IPreferredSlideShowPlayer, known
// without making a player.
class TSlideShowPlayerClassInfo : public TPluginClassInfo {
 public:
  using TPluginClassInfo::TPluginClassInfo;
  virtual bool IsPreferredPlayerClass() const = 0;
};

template <class T>
class TSlideShowPlayerMeta : public TPluginMeta<T, TSlideShowPlayerClassInfo> {
 public:
  using TPluginMeta<T, TSlideShowPlayerClassInfo>::TPluginMeta;
  bool IsPreferredPlayerClass() const override { return std::is_base_of_v<IPreferredSlideShowPlayer, T>; }
};

class TBaseSlideShowPlayer : public TInterfacedPlugin {
  OST_CLASS(TBaseSlideShowPlayer, TInterfacedPlugin)

 public:
  template <class T>
  using ClassFunctions = TSlideShowPlayerMeta<T>;
};

// The player class a show gets when it names none: among the classes of Registry that derive from
// TBaseSlideShowPlayer, in registration order, the first preferred one, else the first one; nullptr
// when there is none or no registry.
TClass FindDefaultPlayerClass(const TPlugins* registry);
// The registered class of that name when it is a player class; nullptr otherwise.
TClass FindRegisteredPlayerClass(const TPlugins* registry, std::string_view className);

}  // namespace ost
