/*
 * Checks that GetObjectDisplayText finds a text for objects derived from each of the framework's
 * reference-counting base classes. Each class answers through a different text interface. The
 * function returns an empty text for an object without IInterface and for null. While the cases
 * run, each counted object is kept alive by a reference in holds.
 */
#include "framework/DisplayText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CustomTree.h"
#include "framework/InterfaceImp.h"
#include "framework/ObjectListEvent.h"
#include "framework/Plugins.h"
#include "framework/StringListImp.h"

namespace ost {
namespace {

// One display text per counting base class of the framework.
class TCaptionedObject : public Implements<TInterfaceImp, ICaption> {
  OST_CLASS(TCaptionedObject, TInterfaceImp)

 public:
  std::string GetCaption() override { return "Objekt"; }
};

// Plug-in classes have a GetCaption class function of their own; these answer other text interfaces.
class TTextPlugin : public Implements<TInterfacedPlugin, IWideTextReadOnly> {
  OST_CLASS(TTextPlugin, TInterfacedPlugin)

 public:
  std::string GetText() override { return "Einstellungen"; }
};

class TTextTree : public Implements<TInterfacedTree, IStringText> {
  OST_CLASS(TTextTree, TInterfacedTree)

 public:
  std::string GetTextString() override { return "Baum"; }
};

class TTextList : public Implements<TObjectListEvent, IStringText> {
  OST_CLASS(TTextList, TObjectListEvent)

 public:
  std::string GetTextString() override { return "Ereignisliste"; }
};

class TWideStrings : public Implements<TInterfacedStringList, IWideText> {
  OST_CLASS(TWideStrings, TInterfacedStringList)

 public:
  std::string GetText() override { return "Namen"; }
};

// The counting class reached only through a virtual base.
class TVirtuallyCaptioned : public virtual TCaptionedObject {
  OST_CLASS(TVirtuallyCaptioned, TCaptionedObject)
};

class TPlainObject : public TObject {};

TEST(DisplayTextTest, EveryCountedObjectIsShownWhateverBaseCounts) {
  std::vector<Ref<IInterface>> holds;
  // Takes a counted reference before the object goes into the table, so it lives until holds is
  // destroyed. It returns the raw pointer that the function under test takes.
  auto held = [&holds](auto* obj) -> TObject* {
    holds.push_back(QueryAs<IInterface>(obj));
    return obj;
  };
  auto* plugin = New<TTextPlugin>();
  // Switched to reference counting before held(plugin) below takes its IInterface reference.
  plugin->SetRefCounted(true);
  auto* events = New<TTextList>();
  // The event list gets its counted reference from EnableRefCounting instead of from held, so its
  // case entry uses the bare pointer.
  holds.push_back(events->EnableRefCounting());
  // A stack object with no IInterface; it is neither counted nor held.
  TPlainObject plain;

  const struct {
    const char* what;
    TObject* obj;
    const char* text;
  } cases[] = {
      {"plain counted object", held(New<TCaptionedObject>()), "Objekt"},
      {"plug-in (settings objects)", held(plugin), "Einstellungen"},
      {"tree", held(New<TTextTree>()), "Baum"},
      {"event list", events, "Ereignisliste"},
      {"interfaced string list", held(New<TWideStrings>()), "Namen"},
      {"counting base behind a virtual base", held(New<TVirtuallyCaptioned>()), "Objekt"},
      {"object without IInterface", &plain, ""},
      {"nil", nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetObjectDisplayText(c.obj), c.text) << c.what;
}

}  // namespace
}  // namespace ost
