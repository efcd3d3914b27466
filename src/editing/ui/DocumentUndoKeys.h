// One undo history for a document however many windows edit it: Ctrl+Z typed in any of the
// document's windows (the editor, its floating panel, the manual entry) takes back the document's
// newest step, whatever control has the focus there. A field's own undo (a line or a spin field puts
// back its earlier text) never sees the keys, nor does its redo: the field shows what the document
// holds, and the document's history is the only one.
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace ost {

class TDocumentUndoKeys {
 public:
  // Serves answers whether a top-level window is one of the document's; Undo takes back its newest
  // step. Undo runs once the key's event is done (it may replace the control that got the key).
  TDocumentUndoKeys(std::function<bool(QWidget* window)> serves, std::function<void()> undo);
  ~TDocumentUndoKeys();

  // Runs now the undos of Ctrl+Z keys whose events are done but whose undo has not run yet. An action
  // that reads or changes the document (a save, a paste) calls this first: keys typed in quick
  // succession reach the window in one batch, and the action must find the document as the keys
  // before it left it, not a save before the undo typed ahead of it.
  void RunPending();
  TDocumentUndoKeys(const TDocumentUndoKeys&) = delete;
  TDocumentUndoKeys& operator=(const TDocumentUndoKeys&) = delete;

 private:
  class TFilter;
  std::unique_ptr<TFilter> filter_;
};

}  // namespace ost
