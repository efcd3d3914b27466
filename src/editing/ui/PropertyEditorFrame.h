// Editor frames of settings objects and the dialog that shows them. A frame class is registered by
// name in the class registry, so that a settings object names its frames (GetEditorFrameClassNames)
// and the dialog makes them through their class references. A frame edits a working copy of the
// object; OK assigns the copy to the object, Cancel changes nothing.
//
// The frames and the dialog follow the desktop's font and scale: they are laid out by the toolkit's
// layouts, so a screen of 192 dpi shows them at twice the size of 96 dpi without clipping.
//
// Threads: main thread only, after the toolkit's application object exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/Properties.h"
#include "persistence/PropertiesList.h"
#include "platform/HookId.h"

class QWidget;

namespace ost {

// The metaclass of frame classes: their caption is a class function.
template <class T>
class TPropertyEditorFrameMeta : public TPropertyEditorFrameClassInfo {
 public:
  using TPropertyEditorFrameClassInfo::TPropertyEditorFrameClassInfo;
  std::string GetEditorCaption() const override { return T::EditorCaption(); }
};

class TPropertyEditorFrame : public TObject {
  OST_CLASS(TPropertyEditorFrame, TObject)

 public:
  template <class T>
  using ClassFunctions = TPropertyEditorFrameMeta<T>;
  // The caption a dialog or a page shows for frames of this class ('' here).
  static std::string EditorCaption() { return {}; }

  TPropertyEditorFrame();
  ~TPropertyEditorFrame() override;

  // The frame's widget, made on first use under Parent (the frame owns it while it has no parent).
  QWidget* GetWidget(QWidget* parent = nullptr);

  TProperties* GetProperties() const { return properties_; }
  std::function<void(TPropertyEditorFrame& sender)> OnChange;

  // SetProperties, then UpdateControls.
  virtual void InitProperties(TProperties* properties);
  // Receives the dialog's editor parameter right after creation.
  virtual void SetEditorParam(std::int32_t param);
  // Stores the edited object (descendants also fill their lists).
  virtual void SetProperties(TProperties* properties);
  // Fires OnChange.
  virtual void DoChange();
  // Copies the settings into the controls.
  virtual void UpdateControls();
  // Whether the edits may be confirmed; True here.
  virtual bool IsValid();

  // Asks for UpdateControls once the event loop turns: many requests before then cost one update.
  void RequestUpdate();
  std::int32_t GetUpdateCount() const { return updates_; }

 protected:
  // Builds the frame's widget under Parent (a plain empty widget here).
  virtual QWidget* CreateWidget(QWidget* parent);

 private:
  struct TWidgets;
  std::unique_ptr<TWidgets> widgets_;
  TProperties* properties_ = nullptr;
  bool updatePosted_ = false;
  std::int32_t updates_ = 0;
};

// The frame classes of a settings object that can be made (registered frame classes).
std::vector<TClass> EditorFrameClassesOf(const TProperties& properties);

// The settings object's edit dialog: modal, on its frame of index FrameIndex, titled Caption (or
// "Einstellungen"), on top with StayOnTop. True when confirmed: the object then holds the edits.
// False without a frame of that index.
bool ShowEditDialog(TProperties& properties, const std::string& caption, std::int32_t editorParam,
                    std::int32_t frameIndex, bool stayOnTop);

// A further settings object shown in an edit dialog, on a page of its own with the object's first
// frame, titled Title (or the frame's caption).
struct TSettingsPage {
  TProperties* Properties = nullptr;
  std::string Title;
};
// The edit dialog's further choices.
struct TEditDialogOptions {
  bool StayOnTop = false;
  // The program's other windows (a tray icon's menu, another dialog) stay usable while the dialog is
  // open; the call still returns only once the dialog has closed.
  bool OtherWindowsUsable = false;
  // Called with the dialog's window just before it shows, and with nullptr once it has closed.
  std::function<void(QWidget* dialog)> Opened;
  // Further settings objects edited in the same dialog (a program's settings beside its main
  // object's). With any given, the edited object's frame becomes the first of the pages (tabs),
  // titled FirstPageTitle (or its frame's caption); objects without a frame are left out.
  // OK assigns every page's copy to its object. Every page's tab shows whole: the dialog is at least
  // as wide as its tabs, also after a language switch changed their texts.
  std::vector<TSettingsPage> FurtherPages;
  std::string FirstPageTitle;
  // The edited object's frame on a page (tab) of its own also without further pages.
  bool AsPages = false;
};
bool ShowEditDialog(TProperties& properties, const std::string& caption, std::int32_t editorParam,
                    std::int32_t frameIndex, const TEditDialogOptions& options);

// What the dialogs show before they run (tests and the screenshots look at them through this):
// called with the dialog's widget once it is laid out and shown.
inline constexpr THookId kSettingsDialogShownHook{"SetSettingsDialogShownHook"};
void SetSettingsDialogShownHook(std::function<void(QWidget* dialog)> hook);

}  // namespace ost
