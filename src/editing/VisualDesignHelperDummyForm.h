// The layout designer's right-click menu, free of any toolkit: the items with their captions, hints,
// images and states, and the commands they run on the overlay attached last. One form serves every
// overlay (GetVisualDesignDummyForm); an overlay attaches itself before the menu shows, UpdateMenu
// sets the enabled and checked states, and Execute runs an item's command. The widget layer
// (editing/ui/VisualDesignPopupMenu) shows the items as a menu and supplies the three dialogs
// through the On... handlers.
//
// The form never counts the overlay (its owner frees it): it listens to the overlay's free notifier
// and lets go of it there.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editing/VisualDesignHelperDialogs.h"
#include "editing/VisualDesignHelperInt.h"

namespace ost {

enum class TDesignMenuCommand : std::uint8_t {
  None,  // separators and submenus
  AddPoint,
  DeletePoints,
  CopyPath,
  InsertPath,
  BorderCustomSize,
  BorderUseSizeFromPrev,
  FitProportional,
  FitProportionalInside,
  FitStretch,
  EdgeSmooth,
  EdgeHard,
  MirrorHorz,
  MirrorVert,
  Rotate90Clockwise,
  Rotate90Unclockwise,
  Rotate180,
  RotateManual,
  ScalePathLength,
  EditPoint,
  SelectAll,
};

struct TDesignMenuItem {
  std::string Name;     // the item's name ("MoveAddPointMenuItem"); empty for separators
  std::string Caption;  // with "&" before the access key
  std::string Hint;
  std::int32_t ImageIndex = -1;  // into kVisualDesignMenuImageNames
  TDesignMenuCommand Command = TDesignMenuCommand::None;
  bool Separator = false;
  bool Enabled = true;
  bool Visible = true;
  // Check items of one group (GroupIndex > 0) show which of them holds.
  bool Checkable = false;
  bool Checked = false;
  std::int32_t GroupIndex = 0;
  std::vector<TDesignMenuItem> Items;  // a submenu's items
};

// The menu's image names, in image index order (image 6 is used by no item).
extern const char* const kVisualDesignMenuImageNames[15];

// The temporary clipboard's names of the manual rotation's last angle and direction.
inline constexpr const char* kRotationAngleName = "MovementPathRotationAngle";
inline constexpr const char* kRotationClockwiseName = "MovementPathRotationClockwise";

// The path transforms of the menu, about the centre (0.5, 0.5) of the relative units.
TMatrix4 MirrorPathMatrix(bool horizontally);
// Degrees; positive turns clockwise on screen (y grows downwards).
TMatrix4 RotatePathMatrix(double degrees);

class TVisualDesignHelperDummyForm {
 public:
  TVisualDesignHelperDummyForm();
  ~TVisualDesignHelperDummyForm();
  TVisualDesignHelperDummyForm(const TVisualDesignHelperDummyForm&) = delete;
  TVisualDesignHelperDummyForm& operator=(const TVisualDesignHelperDummyForm&) = delete;

  // Keeps the overlay and, when it offers one, its rectangle editor; nullptr detaches.
  void Attach(IVisualDesignHelper* overlay);
  void Detach() { Attach(nullptr); }
  IVisualDesignHelper* GetOverlay() const { return overlay_; }
  IRectItemVisualDesignHelper* GetRectEditor() const { return rectEditor_; }

  // Sets the enabled and checked states for the attached overlay (nothing without one).
  void UpdateMenu();
  // The menu's items (top level; submenus hold theirs).
  const std::vector<TDesignMenuItem>& GetItems() const { return items_; }
  // The item of that name anywhere in the menu; nullptr when none.
  const TDesignMenuItem* FindItem(const std::string& name) const;
  // The item that runs Command; nullptr when none does.
  const TDesignMenuItem* FindCommand(TDesignMenuCommand command) const;
  // Runs the command on the attached overlay; nothing without a rectangle editor (the clipboard
  // commands need only the overlay).
  void Execute(TDesignMenuCommand command);

  // The menu a host shows on a right click (IVisualDesignHelper::GetPopupMenu), set by the widget
  // layer (editing/ui/VisualDesignPopupMenu); nil while none is installed.
  Ref<IVisualDesignPopupMenu> GetPopupProxy() const { return popupProxy_; }
  void SetPopupProxy(Ref<IVisualDesignPopupMenu> proxy) { popupProxy_ = std::move(proxy); }

  // The dialogs, supplied by the widget layer. Each answers whether the user confirmed.
  // The rotation dialog, preset with Model; it leaves the entered values there.
  std::function<bool(TRotateMovePathModel& model)> OnRunRotationDialog;
  // The duration dialog over Model; on OK its factor is applied.
  std::function<bool(TScaleMovementPathModel& model)> OnRunDurationDialog;
  // Shows the manual entry window for the rectangle editor.
  std::function<void(IRectItemVisualDesignHelper* editor)> OnShowManualEntry;

 private:
  TDesignMenuItem* Item(const std::string& name);
  IItemVisualDesignHelper* PathEditor() const;
  void OverlayFreed(const Ref<IInterface>& sender, void* param, std::int32_t userData);
  void RotateManually();
  void ScaleDuration();

  std::vector<TDesignMenuItem> items_;
  // Not counted: the overlay's owner frees it, and the free notifier detaches it first.
  IVisualDesignHelper* overlay_ = nullptr;
  IRectItemVisualDesignHelper* rectEditor_ = nullptr;
  Ref<IChangeNotifier> freeNotifier_;
  Ref<IVisualDesignPopupMenu> popupProxy_;
};

// The one form of the program, made on first use; FreeVisualDesignDummyForm ends it (at exit).
TVisualDesignHelperDummyForm& GetVisualDesignDummyForm();
void FreeVisualDesignDummyForm();

}  // namespace ost
