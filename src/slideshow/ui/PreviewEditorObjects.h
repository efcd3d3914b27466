// What the layout designer's window (PreviewEditorWindow.h) does with the document's objects,
// without the toolkit: the object a designer lays out, the document's bytes (to tell a change), the
// picture an object failed to show, what the object list shows, and the changes of the list's
// editing keys (cut, paste, move), each one undo step.
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <string>
#include <vector>

namespace ost {

class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;
class TSlideShowUndoList;

// The object a designer lays out: an object of parts (a picture object) through its main part.
TSlideShowObject* DesignedObject(TSlideShowObject* obj);

// The document as it would be saved; "" when it cannot be written.
std::string DocumentBytes(TSlideShow& show);

// What the view says instead of a picture it cannot show yet or at all.
inline constexpr const char* SPictureLoading = "Das Bild wird geladen...";
inline constexpr const char* SPictureNotShown = "Das Bild \"%s\" kann nicht angezeigt werden.";

// The picture the designed object failed to show after its preparation: its stored file name and
// why; Failed False when it shows, or when it has no picture of its own to show. A load that failed
// without a reason waits for its decode (the window's decode source answers that way).
struct TPictureFailure {
  bool Failed = false;
  std::string FileName;
  std::string Reason;
  bool Pending() const { return Failed && Reason.empty(); }
};
TPictureFailure PictureFailureOf(TSlideShowObject* object);

// What the object list says of an object: its file (without folders), else its kind, and a picture
// object's caption when it has one.
std::string ObjectListCaption(TSlideShowObject& obj);

// The objects the list shows: every object of the document in pre-order; the parts of a picture
// object stand on its line.
std::vector<TSlideShowObject*> ListedObjects(TSlideShow& show);

// The objects at Rows of Objects (rows outside left out), in the list's order; an object whose
// ancestor is among them goes with that one.
std::vector<TSlideShowObject*> PickedObjects(const std::vector<TSlideShowObject*>& objects, std::vector<int> rows);

// Puts Objects (with their children) on the desktop's clipboard as an object list; throws with
// kCopyFailedMessage when they are not there.
void CopyObjectsToClipboard(const std::vector<TSlideShowObject*>& objects);

// Removes Objects from Show as one undo step: each is recorded just before it goes, at the place it
// has then, so that the step puts them back last first, each at its place. Throws when one cannot be
// recorded (it and those after it stay; what went already stays recorded).
void RemoveObjectsAsOneStep(TSlideShow& show, const std::vector<TSlideShowObject*>& objects);

// Inserts the objects on the desktop's clipboard after At in its list (appended to the document
// without At), taking At's track, as one undo step; answers them. Throws with kPasteFailedMessage.
std::vector<TSlideShowObject*> PasteObjectsAfter(TSlideShow& show, TSlideShowObject* at);

// A move of objects of one list one place up or down: the list (nullptr: nothing to move), the
// objects and the index they go before (-1: to the end).
struct TObjectMove {
  TSlideShowObjectList* List = nullptr;
  std::vector<TSlideShowObject*> Objects;
  int Target = -1;
};
// The move of those of Picked that share Current's list one place Down (else up); none when there
// are none or they stand at the list's edge.
TObjectMove PlanObjectMove(TSlideShowObject& current, std::vector<TSlideShowObject*> picked, bool down);
// Makes Move as one undo step.
void MoveObjectsAsOneStep(const TObjectMove& move);

// Whether the steps the next undo takes back (the newest and those chained to it) insert, remove or
// move objects.
bool UndoMovesObjects(const TSlideShowUndoList& undo);

}  // namespace ost
