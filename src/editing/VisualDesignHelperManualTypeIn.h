// What the layout designer's manual entry window ("Layout-Designer - Manuelle Eingabe") shows and
// does, free of any toolkit: the values of the focused key of a rectangle editor (centre, edges, size,
// angle, time, edge type, size mode), which fields are enabled, and the editor calls behind each
// field. The widget layer shows the state after OnChanged and forwards the user's changes to the
// handlers.
//
// The window follows the editor: every change of the editor and every handler request a refresh,
// which the widget layer posts to its event queue (OnPostRefresh) so that it runs once the change is
// complete; refreshes that pile up run once. The window never counts the editor: it lets go of it
// when the editor's free notifier fires.
//
// Lengths are shown in thousandths of the content (Scale), with three decimals under high accuracy;
// relative input shows 0 everywhere and adds what is typed.
//
// Threads: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editing/VisualDesignHelperInt.h"

namespace ost {

class TVisualDesignHelperManualTypeInModel {
 public:
  enum TEditId : std::uint8_t { meX, meY, meLeft, meTop, meRight, meBottom, meWidth, meHeight, meAngle, meTime };
  static constexpr int kEditCount = 10;

  struct TEditState {
    double Value = 0;
    double MinValue = 0;
    double MaxValue = 0;
    double Increment = 10;
    int Decimals = 0;
    bool IsFloat = false;  // integer edits show no decimals
    bool Enabled = false;
  };

  // An entry of the key list: the key's number from 1 and its time in seconds.
  static constexpr const char* SKeyItem = "Marke %s - %s s";
  // The texts of the two combo boxes, in entry order.
  static constexpr const char* kSizeModes[2] = {"Frei einstellbar", "Größe des Vorgängers"};
  static constexpr const char* kEdgeTypes[2] = {"Weiche Kurve", "Harte Kurve"};

  TVisualDesignHelperManualTypeInModel();
  ~TVisualDesignHelperManualTypeInModel();
  TVisualDesignHelperManualTypeInModel(const TVisualDesignHelperManualTypeInModel&) = delete;
  TVisualDesignHelperManualTypeInModel& operator=(const TVisualDesignHelperManualTypeInModel&) = delete;

  // Shows Editor (nullptr: none); nothing when it is the one shown.
  void Attach(IRectItemVisualDesignHelper* editor);
  IRectItemVisualDesignHelper* GetEditor() const { return editor_; }

  // --- what the window shows ---
  std::vector<std::string> Items;  // SKeyItem per key, in the current language
  int ItemIndex = -1;
  std::array<TEditState, kEditCount> Edits;
  std::string AngleLabel;
  int SizeMode = -1;  // into kSizeModes; -1 none
  int EdgeType = -1;  // into kEdgeTypes; -1 none
  bool ItemComboEnabled = false;
  bool ItemUpDownEnabled = false;
  bool GroupsEnabled = false;  // the rotation, edge, size and centre groups
  bool SizeModeEnabled = false;
  bool RotationVisible = true;
  bool GetRelativeInput() const { return relative_; }
  bool GetHighAccuracy() const { return decimals_ != 0; }
  int GetScale() const { return scale_; }

  // --- what the user does (nothing without an editor; each requests a refresh) ---
  void EditChanged(TEditId id, double value);
  void SizeModeChanged(int index);
  void EdgeTypeChanged(int index);
  void ItemChanged(int index);
  // The up-down beside the list: the previous or the next key, when there is one.
  void ItemUp();
  void ItemDown();
  void SetRelativeInput(bool value);
  void SetHighAccuracy(bool value);

  // --- refresh ---
  // Asks the view to call Refresh once its queue is served; unset: Refresh runs at once.
  std::function<void()> OnPostRefresh;
  // The state above changed.
  std::function<void()> OnChanged;
  // Updates enabled states and values (merging every request posted until now).
  void Refresh();

 private:
  void PostRefresh();
  void UpdateValues();
  void UpdateEnabled();
  void Changed() {
    if (OnChanged) OnChanged();
  }
  IItemVisualDesignHelper* PathEditor() const;
  // The index of the focused key; -1 when none.
  int FocusedIndex() const;
  void EditorChanged(const Ref<IInterface>& sender, void* param, std::int32_t userData);
  void EditorFreed(const Ref<IInterface>& sender, void* param, std::int32_t userData);
  void Unlisten();

  IRectItemVisualDesignHelper* editor_ = nullptr;  // not counted
  IVisualDesignHelper* overlay_ = nullptr;
  Ref<IChangeNotifier> changeNotifier_;
  Ref<IChangeNotifier> freeNotifier_;
  bool relative_ = false;
  int scale_ = 1000;
  int decimals_ = 0;
  bool refreshPosted_ = false;
};

}  // namespace ost
