// The base class of transitions: a transition is a plug-in class registered with the program's
// plug-in class registry (GetExternalPluginClasses), and a kind whose class function
// InRandomByDefault answers False starts in every new show's list of transitions that random
// transitions do not pick. A picture object holds one transition, copies it with Clone, prepares it
// for the output before each run, lets it render frame by frame and stores it as its class name
// followed by the transition's own data. The base draws nothing: kinds override Render.
//
// The random transition picks one of the other registered transitions at every preparation (never
// one of its own class), from its own class list in own-list mode or else from all but the show's
// exclusions, and passes the work on to it. TTransitionPluginList holds one instance of every
// registered transition for that choice.
//
// Stored data of the base: byte 0 (ignored when read), int32 duration in ms. The random transition
// adds, for documents above version 773, one sub-chunk: the own-list mode byte, an int32 count and
// that many class names (an unknown name reads back as an empty entry, which matches nothing).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
  virtual std::string GetPropertyFrameClassName() const = 0;
  virtual std::vector<std::string> GetNameList() const = 0;
};

template <class T>
class TTransitionPluginMeta : public TPluginMeta<T, TTransitionPluginClassInfo> {
 public:
  using TPluginMeta<T, TTransitionPluginClassInfo>::TPluginMeta;
  bool InRandomByDefault() const override { return T::InRandomByDefault(); }
  std::string GetPropertyFrameClassName() const override { return T::GetPropertyFrameClassName(); }
  std::vector<std::string> GetNameList() const override { return T::GetNameList(); }
};

// A rectangle of singles (left, top, right, bottom).
struct TSingleRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};
inline constexpr int kTransitionParameterSize = 64;
using TTransitionParameters = std::array<std::uint8_t, kTransitionParameterSize>;

class TTransitionPlugin : public TPlugin {
  OST_CLASS(TTransitionPlugin, TPlugin)

 public:
  template <class T>
  using ClassFunctions = TTransitionPluginMeta<T>;

  // Class function: random transitions may pick this kind unless the show excludes it.
  static bool InRandomByDefault() { return true; }
  static TPluginVersion GetVersion() { return {"1.0", ""}; }
  // Class function: the name of the kind's property frame class; empty in the base.
  static std::string GetPropertyFrameClassName() { return {}; }
  // Class function: the names of the variants the kind offers; none in the base.
  static std::vector<std::string> GetNameList() { return {}; }

  ~TTransitionPlugin() override;

  // Copies duration and alpha from another transition.
  void Assign(TPersistent* source) override;
  // A new transition of the own class assigned from this one; the caller owns it.
  virtual TTransitionPlugin* Clone();
  virtual TRect GetDestRect() { return dest_; }
  virtual void SetDestRect(const TRect& rect) { dest_ = rect; }
  virtual std::int32_t GetAlpha() { return alpha_; }
  virtual void SetAlpha(std::int32_t value) { alpha_ = value; }
  virtual TRect GetAuxRect() { return aux_; }
  virtual void SetAuxRect(const TRect& rect) { aux_ = rect; }
  virtual TTransitionParameters GetParameters() { return parameters_; }
  // Copies the whole block and marks the parameters as set.
  virtual void SetParameters(const TTransitionParameters& block);
  // Stores the area actually drawn; answers whether it leaves part of the target out.
  virtual bool SetClipRect(const TSingleRect& rect);
  // Stores the destination, the target and the quality flag; True.
  virtual bool Prepare(const TRect& dest, TBitmap32* target, bool quality);
  virtual bool IsReady() { return true; }
  // Ends a run: the target is let go. Also called when the transition goes.
  virtual void Finish() { target_ = nullptr; }
  // The rectangle a frame covers: the destination.
  virtual TRect GetFrameRect() { return dest_; }
  // Draws the frame at Position (ms into the transition); the base stores the position only.
  virtual bool Render(std::int32_t position);
  virtual bool IsFinishedAt(std::int32_t time) { return duration_ < time; }
  // Called on a freshly chosen transition, and by its holder before a run.
  virtual void Start() {}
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
  virtual void SetTarget(TBitmap32* target) { target_ = target; }
  // Hooks of concrete kinds.
  virtual std::int32_t ReservedA() { return 0; }
  virtual std::int32_t ReservedB() { return 0; }
  virtual void ReservedC() {}

  // The property frame class name of Cls (its class function).
  static std::string PropertyFrameClassNameOf(TClass cls);

  std::int32_t GetDuration() const { return duration_; }
  void SetDuration(std::int32_t ms) { duration_ = ms; }
  std::int32_t GetPosition() const { return position_; }
  bool GetQuality() const { return quality_; }
  void SetQuality(bool value) { quality_ = value; }
  TBitmap32* GetTarget() const { return target_; }
  bool GetParametersSet() const { return parametersSet_; }
  TSingleRect GetClipRect() const { return clip_; }
  bool GetClipped() const { return clipped_; }

 private:
  std::int32_t duration_ = 2000;
  std::int32_t position_ = 0;
  TRect dest_{};
  TRect aux_{};
  std::int32_t alpha_ = 255;
  bool quality_ = false;
  bool parametersSet_ = false;
  TTransitionParameters parameters_{};
  TSingleRect clip_{};
  bool clipped_ = false;
  TBitmap32* target_ = nullptr;
};

// A draw below Count (Count > 0): uniform over 0 to Count - 1.
using TTransitionRandom = std::function<std::int32_t(std::int32_t count)>;

// One instance of every transition class registered with a plug-in registry. The list frees the
// instances it holds.
class TTransitionPluginList {
 public:
  // One instance of every class of Registry inheriting from TTransitionPlugin; none without one.
  explicit TTransitionPluginList(const TPlugins* registry);
  TTransitionPluginList(const TTransitionPluginList&) = delete;
  TTransitionPluginList& operator=(const TTransitionPluginList&) = delete;
  virtual ~TTransitionPluginList();

  int GetCount() const { return static_cast<int>(items_.size()); }
  TTransitionPlugin* GetItem(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  // Frees every item but Keep and hands Keep to the caller (nothing for nil: all are freed).
  TOwned<TTransitionPlugin> KeepOnly(TTransitionPlugin* keep);
  // An item whose class is not OwnClass and which, in own-list mode, is in ClassList (none without
  // a list) or, else, not in ClassList (all without a list); picked uniformly with Random (by
  // default the thread's generator); nil without a candidate.
  TTransitionPlugin* PickRandom(TClass ownClass, const std::vector<TClass>* classList, bool ownListMode,
                                const TTransitionRandom& random = {});
  // A sub-chunk: int32 count, then per item a sub-chunk with its class name and its data.
  virtual bool WriteToStream(IZirpStream& stream);
  // Each stored entry is read by the item of that class; entries of other classes are passed over.
  virtual bool ReadFromStream(IZirpStream& stream);

 private:
  std::vector<TOwned<TTransitionPlugin>> items_;
};

// Picks one of the other registered transitions at every preparation and passes the work on to
// it. With only itself registered it prepares and renders as the base class does.
class TRandomTransitionPlugin : public TTransitionPlugin {
  OST_CLASS(TRandomTransitionPlugin, TTransitionPlugin)

 public:
  static std::string GetCaption() { return "Zufällige Überblendung"; }
  static std::string GetPropertyFrameClassName() { return "TRandomTransitionPropertyFrame"; }
  // The names of every other registered transition.
  static std::vector<std::string> GetNameList();

  // Also the own-list mode and the own class list.
  void Assign(TPersistent* source) override;
  TRect GetDestRect() override;
  void SetDestRect(const TRect& rect) override;
  std::int32_t GetAlpha() override;
  void SetAlpha(std::int32_t value) override;
  TRect GetAuxRect() override;
  void SetAuxRect(const TRect& rect) override;
  bool Prepare(const TRect& dest, TBitmap32* target, bool quality) override;
  bool IsReady() override;
  void Finish() override;
  TRect GetFrameRect() override;
  bool Render(std::int32_t position) override;
  bool IsFinishedAt(std::int32_t time) override;
  bool DrawFrame(TBitmap32& target, TBitmap32& source, const TRect& sourceRect, const TRect& dest, std::int32_t time,
                 std::uint8_t masterAlpha, TRect& update) override;
  void SetTarget(TBitmap32* target) override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream) override;

  // The transition chosen by the last preparation; nil before one or when none could be chosen.
  TTransitionPlugin* GetChosen() const { return chosen_.get(); }
  // The show's exclusions, assigned by the holder before each preparation (not owned).
  const std::vector<TClass>* Exclusions = nullptr;
  // The registry the choice is made from; the program's plug-in class registry unless set.
  const TPlugins* Registry = nullptr;
  // The draw used for the choice; the thread's generator unless set.
  TTransitionRandom Random;

  std::uint8_t OwnListMode = 0;
  // The own class list; nullptr entries stand for names without a class.
  std::vector<TClass> OwnClasses;

 private:
  TOwned<TTransitionPlugin> chosen_;
};

// Registers the program's transition classes by name, so that stored objects find them, and with
// the program's plug-in class registry, so that random transitions and shows see them.
void RegisterTransitionClasses();
void UnregisterTransitionClasses();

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
