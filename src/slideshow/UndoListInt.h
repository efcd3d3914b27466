// What editors use to record and take back changes of a slide-show document. Every object answers
// ISlideShowUndo through a facade that forwards to the undo list of the document it belongs to;
// a detached object's facade does nothing (and answers False or nothing).
//
// Step kinds: 0 property changes (the objects' data before the change), 1 and 2 insertions (the
// inserted objects' paths), 3 deletions (the deleted objects with their data), 4 moves and track
// changes (the old places). Chain flags: 0 a step of its own; 1 undone together with the step
// before it; 2 and 3 on a step make the step after it (with flag 0) go on to this one as well.
//
// Threads: main thread, like the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"
#include "platform/Method.h"

namespace ost {

class TSlideShowObject;

enum : std::uint8_t {
  kUndoModify = 0,
  kUndoInsert = 1,
  kUndoInsertGroup = 2,
  kUndoDelete = 3,
  kUndoMove = 4,
};

class ISlideShowUndo : public IInterface {
  OST_INTERFACE(IInterface, "{A36390A8-A747-4FBA-8FEF-43C16A1AD499}")
  virtual TNotifyEvent GetOnChange() = 0;
  virtual void SetOnChange(const TNotifyEvent& value) = 0;
  virtual bool CanUndo() = 0;
  // Takes back the last step and those chained to it; with DryRun the records are only visited.
  virtual bool Undo(bool dryRun) = 0;
  virtual std::string GetUndoCaption() = 0;
  // A closed step of Kind recording every object of the list (or Obj).
  virtual bool AddSteps(const std::vector<TSlideShowObject*>& objects, const std::string& caption,
                        std::uint8_t chainFlag, std::uint8_t kind) = 0;
  virtual bool AddStep(TSlideShowObject* obj, const std::string& caption, std::uint8_t chainFlag,
                       std::uint8_t kind) = 0;
  // Opens a step; an empty caption with chain flag 1 takes the caption of the step before. A step
  // opened while another is open nests inside it: the group is undone as one.
  virtual void BeginStep(const std::string& caption, std::uint8_t kind, std::uint8_t chainFlag) = 0;
  virtual bool RecordObject(TSlideShowObject* obj, bool recursive) = 0;
  virtual void RememberMoveSource(TSlideShowObject* obj) = 0;
  virtual void ForgetMoveSource() = 0;
  virtual void RecordMove(TSlideShowObject* obj) = 0;
  virtual void CancelStep() = 0;
  virtual void EndStep() = 0;
};

}  // namespace ost
