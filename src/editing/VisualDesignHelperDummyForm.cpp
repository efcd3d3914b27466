/*
 * Builds the designer's right-click menu as plain item records and runs its commands on the one
 * overlay attached. Attach listens to the overlay's free notifier so that OverlayFreed can clear
 * the uncounted overlay and rectangle-editor pointers; until the next Attach, UpdateMenu and
 * Execute do nothing. Enabled and checked states come from the editors queried from the overlay at
 * each call. The dialogs run through the widget layer's handlers, and the form lives in a
 * function-local holder, made on first request and destroyed by FreeVisualDesignDummyForm.
 */
#include "editing/VisualDesignHelperDummyForm.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "editing/TemporaryClipboardInt.h"
#include "framework/InterfaceFactoryInt.h"

namespace ost {

// Indexed by each item's ImageIndex; items with -1 show no image.
const char* const kVisualDesignMenuImageNames[15] = {
    "MOVEMENTPATH_DELETEPOINT", "MOVEMENTPATH_ADDPOINT", "DOTCURVE", "DOTEDGE",      "LOCK",
    "SELECTIONRECT",            "EXPANDHORZ",            "XY",       "ALLMARKS",     "FLIPHORIZONTAL",
    "FLIPVERTICAL",             "ROTATE90P",             "ROTATE90M", "ROTATE180",   "ROTATEFREE"};

namespace {

using C = TDesignMenuCommand;

// A plain clickable item; callers pass the image index into kVisualDesignMenuImageNames and the
// command Execute runs.
TDesignMenuItem Command(const char* name, const char* caption, const char* hint, std::int32_t image, C command) {
  TDesignMenuItem item;
  item.Name = name;
  item.Caption = caption;
  item.Hint = hint;
  item.ImageIndex = image;
  item.Command = command;
  return item;
}

// Only the two border items are made this way, so group 1 holds exactly that pair and UpdateMenu
// checks one of them.
TDesignMenuItem Check(const char* name, const char* caption, const char* hint, std::int32_t image, C command) {
  TDesignMenuItem item = Command(name, caption, hint, image, command);
  item.Checkable = true;
  item.GroupIndex = 1;
  return item;
}

TDesignMenuItem Separator() {
  TDesignMenuItem item;
  item.Separator = true;
  return item;
}

// Keeps Command at None; a submenu only carries its children.
TDesignMenuItem Submenu(const char* name, const char* caption, std::vector<TDesignMenuItem> items) {
  TDesignMenuItem item;
  item.Name = name;
  item.Caption = caption;
  item.Items = std::move(items);
  return item;
}

// Depth first, a parent before its children, so the first item with that name wins; separators
// never match.
const TDesignMenuItem* FindIn(const std::vector<TDesignMenuItem>& items, const std::string& name) {
  for (const TDesignMenuItem& item : items) {
    if (!item.Separator && item.Name == name) return &item;
    if (const TDesignMenuItem* found = FindIn(item.Items, name)) return found;
  }
  return nullptr;
}

// Only leaf items match, so a submenu's None never answers a command.
const TDesignMenuItem* FindCommandIn(const std::vector<TDesignMenuItem>& items, TDesignMenuCommand command) {
  for (const TDesignMenuItem& item : items) {
    if (!item.Separator && item.Items.empty() && item.Command == command) return &item;
    if (const TDesignMenuItem* found = FindCommandIn(item.Items, command)) return found;
  }
  return nullptr;
}

// Apply First, then Second.
TMatrix4 Then(const TMatrix4& first, const TMatrix4& second) {
  TMatrix4 r;
  MultiplyMatrix4(second, first, r);
  return r;
}

}  // namespace

TMatrix4 MirrorPathMatrix(bool horizontally) {
  const TMatrix4 scale = horizontally ? ScalingMatrix4(-1, 1, 1) : ScalingMatrix4(1, -1, 1);
  return Then(Then(TranslationMatrix4(-0.5f, -0.5f, 0), scale), TranslationMatrix4(0.5f, 0.5f, 0));
}

// Turns the degrees into radians about the pivot (0.5, 0.5, 0); 90 gives about 1.5708.
TMatrix4 RotatePathMatrix(double degrees) {
  TMatrix4 r;
  RotationMatrix4({0.5f, 0.5f, 0}, 0, 0, static_cast<float>(degrees * std::numbers::pi / 180), r);
  return r;
}

// The item order here is the menu's order; names are what Item and FindItem look up.
TVisualDesignHelperDummyForm::TVisualDesignHelperDummyForm() {
  items_ = {
      Command("MoveAddPointMenuItem", "&Marke einfügen", "Neue Bewegungsmarke einfügen", 1, C::AddPoint),
      Command("MoveDeletePointMenuItem", "Marke &löschen", "Ausgewählte Bewegungsmarken löschen", 0, C::DeletePoints),
      Separator(),
      Command("CopyPathMenuItem", "Pfad &kopieren", "Bewegungspfad kopieren", -1, C::CopyPath),
      Command("InsertPathMenuItem", "Pfad &einfügen", "Einen zuvor kopierten Bewegungspfad einfügen", -1,
              C::InsertPath),
      Separator(),
      Submenu("MovePointBorderMenuItem", "&Positionsrahmen",
              {Check("BorderCustomSizeMenuItem", "&Individuelle Größe", "Positionsrahmen individuell einstellen", 5,
                     C::BorderCustomSize),
               Check("BorderUseSizeFromPrevMenuItem", "Größe vom &Vorgänger verwenden",
                     "Positionsrahmen von der vorherigen Bewegungsmarke verwenden", 4, C::BorderUseSizeFromPrev)}),
      Submenu("Seitenverhltnis1", "&Seitenverhältnis",
              {Command("Proportional1", "Proportional", "", -1, C::FitProportional),
               Command("Proportionaleinpassen1", "Proportional einpassen", "", -1, C::FitProportionalInside),
               Command("Vollstndigeinpassen1", "Strecken", "", -1, C::FitStretch)}),
      Submenu("EdgeKindeMenuItem", "&Kurventyp",
              {Command("EdgeTypeSmoothMenuItem", "Weich", "Weiche Bewegung festlegen", 2, C::EdgeSmooth),
               Command("EdgeTypeHardMenuItem", "Hart", "Harte Bewegung festlegen", 3, C::EdgeHard)}),
      Separator(),
      Submenu("TransormPathMenuItem", "Pfad &transformieren",
              {Command("MirrorHorzMenuItem", "&Horizontal spiegeln", "", 9, C::MirrorHorz),
               Command("MirrorVertMenuItem", "&Vertikal spiegeln", "", 10, C::MirrorVert), Separator(),
               Command("Rotate90ClockwiseMenuItem", "Drehung um 90° &im UZS", "", 11, C::Rotate90Clockwise),
               Command("Rotate90UnclockwiseMenuItem", "Drehung um 90° &gegen UZS", "", 12, C::Rotate90Unclockwise),
               Command("Rotate180MenuItem", "Drehung &um 180°", "", 13, C::Rotate180),
               Command("RotateManualMenuItem", "Dre&hung per Eingabe...", "", 14, C::RotateManual), Separator(),
               Command("ScalePathLengthMenuItem", "Dauer a&npassen...", "", -1, C::ScalePathLength)}),
      Command("MoveEditPointMenuItem", "M&anuelle Eingabe...", "Öffnet die manuelle Eingabe", 7, C::EditPoint),
      Separator(),
      Command("MovePointSelectAllMenuItem", "Alle Marken aus&wählen", "Alle Marken des Bewegungspfades auswählen", 8,
              C::SelectAll),
  };
  // The fit modes are kept for the paths that use them but not offered.
  Item("Seitenverhltnis1")->Visible = false;
}

// Detaching removes the form's listener from the overlay's free notifier before the form goes.
TVisualDesignHelperDummyForm::~TVisualDesignHelperDummyForm() { Detach(); }

// Callers dereference the result at once, so the name must exist in the menu.
TDesignMenuItem* TVisualDesignHelperDummyForm::Item(const std::string& name) {
  return const_cast<TDesignMenuItem*>(FindIn(items_, name));
}

const TDesignMenuItem* TVisualDesignHelperDummyForm::FindItem(const std::string& name) const {
  return FindIn(items_, name);
}

// None is what separators and submenus carry, so it is answered with nullptr without a search.
const TDesignMenuItem* TVisualDesignHelperDummyForm::FindCommand(TDesignMenuCommand command) const {
  return command == C::None ? nullptr : FindCommandIn(items_, command);
}

// Re-attaching the same overlay returns early, so the free listener is never added twice.
// Otherwise the old listener goes before the new overlay is kept; the rectangle editor is held as
// a raw pointer taken from the query, not counted.
void TVisualDesignHelperDummyForm::Attach(IVisualDesignHelper* overlay) {
  if (overlay == overlay_) return;
  if (freeNotifier_) freeNotifier_->RemoveListener(TChangeNotifyEvent::Of<&TVisualDesignHelperDummyForm::OverlayFreed>(this));
  freeNotifier_ = nullptr;
  overlay_ = overlay;
  rectEditor_ = nullptr;
  if (!overlay_) return;
  rectEditor_ = QueryAs<IRectItemVisualDesignHelper>(overlay_).get();
  freeNotifier_ = overlay_->GetFreeNotifier();
  if (freeNotifier_)
    freeNotifier_->AddListener(0, TChangeNotifyEvent::Of<&TVisualDesignHelperDummyForm::OverlayFreed>(this));
}

// From here until the next Attach the form has no overlay, so UpdateMenu and Execute return at
// once.
void TVisualDesignHelperDummyForm::OverlayFreed(const Ref<IInterface>&, void*, std::int32_t) {
  // Dropped without touching the notifier: it is telling its listeners right now.
  overlay_ = nullptr;
  rectEditor_ = nullptr;
  freeNotifier_ = nullptr;
}

// Asked anew each time and given only when the overlay also offers a rectangle editor.
IItemVisualDesignHelper* TVisualDesignHelperDummyForm::PathEditor() const {
  return rectEditor_ ? QueryAs<IItemVisualDesignHelper>(overlay_).get() : nullptr;
}

void TVisualDesignHelperDummyForm::UpdateMenu() {
  if (!overlay_) return;
  // The point-count marker is only tested for presence; it offers no methods.
  const bool fixed = static_cast<bool>(QueryAs<IFixedPointCount>(overlay_));
  const Ref<IPathClipboard> clipboard = QueryAs<IPathClipboard>(overlay_);
  IItemVisualDesignHelper* editor = PathEditor();
  if (rectEditor_ && editor) {
    TMovementPath* path = editor->GetPath();
    TTimeRect* focused = editor->GetFocusedPoint();
    // A missing path counts as no keys.
    const std::int32_t count = path ? path->GetKeyCount() : 0;
    // True only with a focused key and at least two keys.
    const bool several = focused && count > 1;
    Item("MoveDeletePointMenuItem")->Enabled = several && !fixed;
    Item("EdgeKindeMenuItem")->Enabled = several && !fixed;
    Item("ScalePathLengthMenuItem")->Enabled = several && !fixed;
    // Path is non-null here: several needs a count above 1, and the count is 0 without a path. The
    // first key has no predecessor to take a size from.
    Item("MovePointBorderMenuItem")->Enabled =
        several && focused != path->GetKey(0) && !rectEditor_->GetSizeInherited() && !fixed;
    // Selecting all needs no focused key, only more than one key.
    Item("MovePointSelectAllMenuItem")->Enabled = !fixed && count > 1;
    Item("InsertPathMenuItem")->Enabled = clipboard && clipboard->CanPastePath();
    // Without several, the check marks keep whatever state they last had.
    if (several) {
      // Custom only when neither side holds the marker: a marker width with a height of 0.3 checks
      // "from predecessor" instead.
      const bool custom = focused->GetWidth() != kSizeOfPreviousKey && focused->GetHeight() != kSizeOfPreviousKey;
      Item("BorderCustomSizeMenuItem")->Checked = custom;
      Item("BorderUseSizeFromPrevMenuItem")->Checked = !custom;
      // Any non-zero edge type counts as hard, matching 1 for hard in Execute.
      const bool hard = focused->GetEdgeType() != 0;
      Item("EdgeTypeHardMenuItem")->Checked = hard;
      Item("EdgeTypeSmoothMenuItem")->Checked = !hard;
    }
  } else {
    // Only the five point items are disabled here; the clipboard item keeps its last state.
    for (const char* name : {"MoveDeletePointMenuItem", "EdgeKindeMenuItem", "ScalePathLengthMenuItem",
                             "MovePointBorderMenuItem", "MovePointSelectAllMenuItem"})
      Item(name)->Enabled = false;
  }
}

void TVisualDesignHelperDummyForm::Execute(TDesignMenuCommand command) {
  if (!overlay_) return;
  // The clipboard commands need only the overlay, so they run before the editors are required.
  if (command == C::CopyPath || command == C::InsertPath) {
    if (const Ref<IPathClipboard> clipboard = QueryAs<IPathClipboard>(overlay_)) {
      if (command == C::CopyPath)
        clipboard->CopyPath();
      else
        clipboard->PastePath();
    }
    return;
  }
  IItemVisualDesignHelper* editor = PathEditor();
  // Every other command needs both the path editor and the rectangle editor.
  if (!rectEditor_ || !editor) return;
  switch (command) {
    case C::AddPoint: editor->AddPoint(); break;
    case C::DeletePoints: editor->DeleteSelectedPoints(); break;
    case C::BorderCustomSize: rectEditor_->UseCustomSize(); break;
    case C::BorderUseSizeFromPrev: rectEditor_->UseSizeFromPrevious(); break;
    case C::FitProportional: rectEditor_->SetSelectedFitMode(1); break;
    case C::FitProportionalInside: rectEditor_->SetSelectedFitMode(2); break;
    case C::FitStretch: rectEditor_->SetSelectedFitMode(0); break;
    case C::EdgeSmooth: editor->SetSelectedEdgeType(0); break;
    case C::EdgeHard: editor->SetSelectedEdgeType(1); break;
    case C::MirrorHorz: editor->TransformPath(MirrorPathMatrix(true)); break;
    case C::MirrorVert: editor->TransformPath(MirrorPathMatrix(false)); break;
    // Positive degrees turn clockwise on screen, so a quarter turn against it is 270, the same
    // turn as -90.
    case C::Rotate90Clockwise: editor->TransformPath(RotatePathMatrix(90)); break;
    case C::Rotate90Unclockwise: editor->TransformPath(RotatePathMatrix(270)); break;
    case C::Rotate180: editor->TransformPath(RotatePathMatrix(180)); break;
    case C::RotateManual: RotateManually(); break;
    case C::ScalePathLength: ScaleDuration(); break;
    case C::EditPoint:
      // Without a handler the item does nothing.
      if (OnShowManualEntry) OnShowManualEntry(rectEditor_);
      break;
    case C::SelectAll: editor->SelectAll(); break;
    // Listed so the switch names every command; the clipboard ones have already returned above.
    case C::None:
    case C::CopyPath:
    case C::InsertPath: break;
  }
}

// The last angle and direction come from the temporary clipboard, 0 and clockwise when none is
// stored. Example: 45 entered with counter-clockwise chosen gives SignedAngle -45, so the path
// turns counter-clockwise.
void TVisualDesignHelperDummyForm::RotateManually() {
  if (!OnRunRotationDialog) return;
  const Ref<ITemporaryClipboard> store = GetService<ITemporaryClipboard>();
  TRotateMovePathModel model;
  model.Angle = static_cast<float>(store->ReadDouble(kRotationAngleName, 0));
  model.Clockwise = store->ReadBoolean(kRotationClockwiseName, true);
  if (!OnRunRotationDialog(model)) return;
  // The dialog may have let the overlay go (its owner freed it while the dialog was open).
  if (IItemVisualDesignHelper* editor = PathEditor()) editor->TransformPath(RotatePathMatrix(model.SignedAngle()));
  // Stored only after a confirmed dialog, and also when the overlay went meanwhile, so the next
  // dialog opens with them.
  store->WriteDouble(kRotationAngleName, model.Angle);
  store->WriteBoolean(kRotationClockwiseName, model.Clockwise);
}

void TVisualDesignHelperDummyForm::ScaleDuration() {
  IItemVisualDesignHelper* editor = PathEditor();
  TMovementPath* path = editor ? editor->GetPath() : nullptr;
  // Fewer than two keys leave no duration to scale.
  if (!OnRunDurationDialog || !path || path->GetKeyCount() < 2) return;
  // The last key time is rounded to whole milliseconds: 2999.6 becomes 3000.
  TScaleMovementPathModel model(static_cast<std::int32_t>(std::lround(path->GetLastKeyTime())));
  // A last key at or below 0 ms disables the model; its factor stays 1 and nothing is applied.
  if (!OnRunDurationDialog(model) || !model.IsEnabled()) return;
  const float factor = model.GetFactor();
  // A factor of 1 changes nothing; !(factor > 0) also turns away NaN, and infinities are rejected.
  if (factor == 1 || !(factor > 0) || !std::isfinite(factor)) return;
  // The editor is asked again, because the dialog may have let the overlay go.
  if (IItemVisualDesignHelper* still = PathEditor()) still->ScalePathDuration(factor);
}

namespace {
// Empty until GetVisualDesignDummyForm first asks for it.
std::unique_ptr<TVisualDesignHelperDummyForm>& GlobalForm() {
  static std::unique_ptr<TVisualDesignHelperDummyForm> form;
  return form;
}
}  // namespace

TVisualDesignHelperDummyForm& GetVisualDesignDummyForm() {
  auto& form = GlobalForm();
  if (!form) form = std::make_unique<TVisualDesignHelperDummyForm>();
  return *form;
}

// The destructor detaches the form; a later request makes a new form.
void FreeVisualDesignDummyForm() { GlobalForm().reset(); }

}  // namespace ost
