// The base class of transitions: a transition is a plug-in class registered with the program's
// plug-in class registry (GetExternalPluginClasses), and a kind whose class function
// InRandomByDefault answers False starts in every new show's list of transitions that random
// transitions do not pick. A picture object holds one transition, copies it with Clone and stores it
// as its class name followed by the transition's own data. The rendering operations of transitions
// extend this class later.
//
// Stored data of the base: byte 0 (ignored when read), int32 duration in ms. The random transition
// adds, for documents above version 773, one sub-chunk: the own-list mode byte, an int32 count and
// that many class names (an unknown name reads back as an empty entry, which matches nothing).
#pragma once

#include <string>
#include <vector>

#include "framework/Plugins.h"
#include "imaging/bitmap/Bitmap32.h"
#include "persistence/ZirpStreamInt.h"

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
  static TPluginVersion GetVersion() { return {"1.0", ""}; }

  // Copies duration and alpha from another transition.
  void Assign(TPersistent* source) override;
  // A new transition of the own class assigned from this one; the caller owns it.
  virtual TTransitionPlugin* Clone();
  // Stores the destination, the target and the quality flag; True.
  virtual bool Prepare(const TRect& dest, TBitmap32* target, bool quality);
  // Called on a freshly chosen transition, and by its holder before a run.
  virtual void Start() {}
  // Ends a run: the target is let go.
  virtual void Finish() { target_ = nullptr; }
  virtual bool IsFinishedAt(std::int32_t time) { return duration_ < time; }
  // Draws the frame at Time (ms into the transition) of the SourceRect part of Source into Dest of
  // Target at MasterAlpha and answers the rectangle it changed in Update. The base has no picture
  // of its own and answers False, so the caller draws the frame without the transition.
  virtual bool DrawFrame(TBitmap32& /*target*/, TBitmap32& /*source*/, const TRect& /*sourceRect*/,
                         const TRect& /*dest*/, std::int32_t /*time*/, std::uint8_t /*masterAlpha*/,
                         TRect& /*update*/) {
    return false;
  }
  // Any exception answers False.
  virtual bool WriteToStream(IZirpStream& stream);
  virtual bool ReadFromStream(IZirpStream& stream);

  std::int32_t GetDuration() const { return duration_; }
  void SetDuration(std::int32_t ms) { duration_ = ms; }
  std::int32_t GetAlpha() const { return alpha_; }
  void SetAlpha(std::int32_t value) { alpha_ = value; }
  TRect GetDestRect() const { return dest_; }
  bool GetQuality() const { return quality_; }
  TBitmap32* GetTarget() const { return target_; }

 private:
  std::int32_t duration_ = 2000;
  std::int32_t alpha_ = 255;
  TRect dest_{};
  bool quality_ = false;
  TBitmap32* target_ = nullptr;
};

// Picks one of the other registered transitions at every preparation. This program registers no
// other kind, so it prepares as the base class does.
class TRandomTransitionPlugin : public TTransitionPlugin {
  OST_CLASS(TRandomTransitionPlugin, TTransitionPlugin)

 public:
  static std::string GetCaption() { return "Zufällige Überblendung"; }

  // Also the own-list mode and the own class list.
  void Assign(TPersistent* source) override;
  // The transition picked at the last preparation; nullptr when it picked none (always here, as the
  // program registers no other kind), and its holder then drops it.
  virtual TTransitionPlugin* GetChosen() { return nullptr; }
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream) override;

  std::uint8_t OwnListMode = 0;
  // The own class list; nullptr entries stand for names without a class.
  std::vector<TClass> OwnClasses;
};

// Registers the program's transition classes by name, so that stored objects find them.
void RegisterTransitionClasses();

// The transition class registered under Name; nullptr for other names and other classes.
TClass FindTransitionClass(const std::string& name);
// Writes Transition as its class name followed by its own data; nothing without one. False when its
// data cannot be written.
bool WriteTransitionRecord(IZirpStream& stream, TTransitionPlugin* transition);
// Reads what WriteTransitionRecord wrote: a new transition of the stored class, nullptr (its data
// left unread) when the name is no registered transition class. DataRead tells whether the
// transition read its data.
TOwned<TTransitionPlugin> ReadTransitionRecord(IZirpStream& stream, bool& dataRead);

// The transition classes of Registry (in registration order) that random transitions leave out
// unless a show says otherwise; empty when there is no registry.
std::vector<TClass> CollectTransitionsOutOfRandom(const TPlugins* registry);

}  // namespace ost
