// TSlideShowUndoList: the undo steps of one document. Editing operations record a step before or
// after they change the tree; each step keeps its records in a chunked stream in memory (format
// type 1284, version 1281), one top-level chunk per record:
//   256 insert: the inserted object's path
//   257 modify: the object's path; a sub-chunk with its property header and data
//   258 delete: the object's path; a sub-chunk with its class name, property header and data; one
//       byte, 1 when the object lay alone on its track; one byte, 1 when it had a child list
//   259 move:   the old path; the current path; int32 old track; int32 current track; one byte, 1
//       when the object lay alone on its track before; int32 old offset
// (paths as IPath stores them). Undo replays the last step and the steps chained to it: modify
// records in recording order, the others last record first, and records every object it touches
// in the document's update list.
//
// When the steps' data together grow beyond the size limit (1 GiB unless set), every closed step
// that still holds its data in memory writes it to an undo-step file "Undo<n>.qvu" in the folder
// "QVSUndo" of the temporary folder and lets go of the memory; the file goes with its step. The
// folder is made for the user alone (mode 0700, refused when it is a link or someone else's) and
// the files are created new (never through an existing name). A step that cannot be written keeps
// its data in memory; the first such failure is reported once through OnSpillFailed.
//
// Steps nest: BeginStep while a step is open closes what the open step recorded so far as a step
// of its own, opens the inner step chained to it, and when the inner step ends the outer one goes
// on in a new step chained again; so one Undo takes back the whole group in the right order, and
// the outer group's EndStep or CancelStep finds it open. An open step's data are never written out.
//
// Threads: main thread, like the document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"
#include "slideshow/PathInt.h"
#include "slideshow/UndoListInt.h"

namespace ost {

class TSlideShowBase;
class TSlideShowObject;
class TSlideShowUndoList;

// Record chunks and the step stream's format.
enum : std::int32_t {
  kUndoInsertChunkID = 256,
  kUndoModifyChunkID = 257,
  kUndoDeleteChunkID = 258,
  kUndoMoveChunkID = 259,
};
inline constexpr std::int32_t kUndoStepFormat = 1284;
inline constexpr std::int32_t kUndoStepVersion = 1281;
// Said once when steps cannot be moved out of memory; "%s" is the reason.
inline constexpr const char* SUndoStepNotSpilled =
    "Rückgängig-Schritt bleibt im Speicher, er konnte nicht ausgelagert werden: %s";
inline constexpr std::int64_t kDefaultUndoSizeLimit = 1073741824;
inline constexpr const char* kUndoFolderName = "QVSUndo";

class TSlideShowUndoStep {
 public:
  explicit TSlideShowUndoStep(std::uint8_t kind);
  TSlideShowUndoStep(const TSlideShowUndoStep&) = delete;
  TSlideShowUndoStep& operator=(const TSlideShowUndoStep&) = delete;
  // Frees the streams and deletes the step's file.
  virtual ~TSlideShowUndoStep();

  // Writes the record of Obj; False when it could not.
  virtual bool RecordObject(IZirpStream& writer, TSlideShowObject* obj) = 0;
  // Replays one record (the reader stands at the chunk's content).
  virtual bool UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) = 0;
  virtual std::int32_t RecordChunkID() const = 0;
  // Last record first (insert, delete, move) or in recording order (modify).
  virtual bool ReplaysBottomUp() const { return true; }
  // Recording with Recursive takes a collection's children too (deletions need them).
  virtual bool RecordsChildren() const { return false; }

  // Replays the records; nothing when the step has neither data nor file. With DryRun the records
  // are only visited. True when every replay succeeded.
  bool Undo(TSlideShowUndoList& list, bool dryRun);
  // Begin, every object (a composite's component stands for its composite), End.
  bool RecordList(const std::vector<TSlideShowObject*>& objects, const std::string& caption, std::uint8_t chainFlag);
  // Opens the writer over fresh data; a non-empty Caption replaces the default.
  void Begin(const std::string& caption);
  // Completes the stream; False when no writer was open.
  bool End();
  bool Record(TSlideShowObject* obj, bool recursive);
  bool IsOpen() const { return static_cast<bool>(writer_); }
  // The bytes held in memory (0 once written out).
  std::int64_t DataSize() const;
  // The number of records written so far.
  std::int32_t RecordCount() const;
  // Writes the data into a new file in Folder and lets go of it; False (data kept) on any error,
  // with its text in Error.
  bool SwapOut(const std::string& folder, std::string& error);
  // The stored stream (from memory or from the file); empty when there is none.
  std::vector<std::uint8_t> StoredBytes() const;
  // Takes Bytes as the step's stored stream (a closed step; a step read back from elsewhere).
  void LoadStoredBytes(const std::vector<std::uint8_t>& bytes);

  std::uint8_t Kind() const { return kind_; }
  std::string Caption;
  std::string FileName;
  std::uint8_t ChainFlag = 0;

 protected:
  IZirpStream* Writer() const { return writer_.get(); }

 private:
  bool Replay(TZirpStreamWinTypes& reader, TSlideShowUndoList& list, bool dryRun);

  std::uint8_t kind_;
  TOwned<TMemoryStream> data_;
  TOwned<TZirpStreamWinTypes> writer_;
};

class TSlideShowUndoModify : public TSlideShowUndoStep {
 public:
  TSlideShowUndoModify() : TSlideShowUndoStep(kUndoModify) {}
  bool RecordObject(IZirpStream& writer, TSlideShowObject* obj) override;
  bool UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) override;
  std::int32_t RecordChunkID() const override { return kUndoModifyChunkID; }
  bool ReplaysBottomUp() const override { return false; }
};

class TSlideShowUndoBottomUp : public TSlideShowUndoStep {
 public:
  using TSlideShowUndoStep::TSlideShowUndoStep;
};

class TSlideShowUndoInsert : public TSlideShowUndoBottomUp {
 public:
  explicit TSlideShowUndoInsert(std::uint8_t kind = kUndoInsertGroup) : TSlideShowUndoBottomUp(kind) {}
  bool RecordObject(IZirpStream& writer, TSlideShowObject* obj) override;
  bool UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) override;
  std::int32_t RecordChunkID() const override { return kUndoInsertChunkID; }
};

class TSlideShowUndoDelete : public TSlideShowUndoBottomUp {
 public:
  TSlideShowUndoDelete() : TSlideShowUndoBottomUp(kUndoDelete) {}
  bool RecordObject(IZirpStream& writer, TSlideShowObject* obj) override;
  bool UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) override;
  std::int32_t RecordChunkID() const override { return kUndoDeleteChunkID; }
  bool RecordsChildren() const override { return true; }
};

class TSlideShowUndoMove : public TSlideShowUndoBottomUp {
 public:
  TSlideShowUndoMove() : TSlideShowUndoBottomUp(kUndoMove) {}
  // Moves are recorded by RecordMove only.
  bool RecordObject(IZirpStream&, TSlideShowObject*) override { return false; }
  bool UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) override;
  std::int32_t RecordChunkID() const override { return kUndoMoveChunkID; }
  static void WriteMove(IZirpStream& writer, const Ref<IPath>& oldPath, TSlideShowObject* obj, std::int32_t oldOffset,
                        bool oldAlone, std::int32_t oldTrack);
  bool RecordMove(TSlideShowObject* obj, const Ref<IPath>& oldPath, std::int32_t oldOffset, bool oldAlone,
                  std::int32_t oldTrack);
};

// A new step of Kind (0 to 4); nullptr for other kinds.
std::unique_ptr<TSlideShowUndoStep> CreateUndoStep(std::uint8_t kind);

class TSlideShowUndoList {
 public:
  explicit TSlideShowUndoList(TSlideShowBase* show);
  TSlideShowUndoList(const TSlideShowUndoList&) = delete;
  TSlideShowUndoList& operator=(const TSlideShowUndoList&) = delete;
  ~TSlideShowUndoList();

  bool CanUndo() const { return !steps_.empty(); }
  bool Undo(bool dryRun);
  std::string GetUndoCaption() const;
  bool AddSteps(const std::vector<TSlideShowObject*>& objects, const std::string& caption, std::uint8_t chainFlag,
                std::uint8_t kind);
  bool AddStep(TSlideShowObject* obj, const std::string& caption, std::uint8_t chainFlag, std::uint8_t kind);
  void BeginStep(const std::string& caption, std::uint8_t kind, std::uint8_t chainFlag);
  bool RecordObject(TSlideShowObject* obj, bool recursive);
  void RememberMoveSource(TSlideShowObject* obj);
  void ForgetMoveSource();
  void RecordMove(TSlideShowObject* obj);
  void CancelStep();
  void EndStep();
  // Frees every step (and its file).
  void Clear();
  // Appends a closed step as the newest.
  void AppendStep(std::unique_ptr<TSlideShowUndoStep> step);
  // Frees the newest step (and its file) when it is closed and nothing chains to it: an editor whose
  // change continues the change of the step before (one more key typed into the same field) keeps
  // one step for the whole edit. False, and nothing changes, when there is no such step.
  bool DropNewestStep();
  // Frees the newest step when it is a closed modify step that holds Obj exactly as recording it now
  // would (the change it was recorded for changed nothing, and undoing it would do nothing). False,
  // and nothing changes, otherwise.
  bool DropNewestStepIfUnchanged(TSlideShowObject* obj);

  TSlideShowBase* Show() const { return show_; }
  int GetStepCount() const { return static_cast<int>(steps_.size()); }
  const TSlideShowUndoStep& GetStep(int index) const { return *steps_.at(static_cast<std::size_t>(index)); }
  bool IsStepOpen() const { return current_ != nullptr; }
  // Adds a record to the document's update list.
  void AddUpdate(TSlideShowObject* obj, const Ref<IPath>& path, std::uint16_t kind, std::uint8_t flag);

  // The size above which closed steps go to files, and the folder below which "QVSUndo" is made
  // (the temporary folder unless set).
  void SetSizeLimit(std::int64_t bytes) { sizeLimit_ = bytes; }
  std::int64_t GetSizeLimit() const { return sizeLimit_; }
  void SetTempFolder(const std::string& folder) { tempFolder_ = folder; }
  // The folder the step files go to, with a trailing "/".
  std::string GetUndoFolder() const;

  TNotifyEvent OnChange;
  // Told the first failure to write a step out (the text names the folder or file and the cause);
  // without a handler the text goes to stderr.
  std::function<void(const std::string&)> OnSpillFailed;

 private:
  struct TSuspended {
    std::uint8_t Kind;
    std::string Caption;
  };
  void MemoryCheck();
  void Changed();
  // Opens a step as Current (no nesting logic).
  void OpenStep(const std::string& caption, std::uint8_t kind, std::uint8_t chainFlag);
  // Closes Current; drops it when Drop, or when it recorded nothing and DropEmpty.
  void CloseCurrent(bool drop, bool dropEmpty);
  void RemoveStep(TSlideShowUndoStep* step);
  void RecalcStartTimes();

  TSlideShowBase* show_;
  std::vector<std::unique_ptr<TSlideShowUndoStep>> steps_;
  TSlideShowUndoStep* current_ = nullptr;
  // Outer groups waiting for their inner steps to end, innermost last.
  std::vector<TSuspended> suspended_;
  // Whether Current continues a suspended group (dropped when it records nothing).
  bool currentIsContinuation_ = false;
  Ref<IPath> movePath_;
  std::int32_t moveTrack_ = 0;
  std::int32_t moveOffset_ = 0;
  bool moveAlone_ = false;
  std::int64_t sizeLimit_ = kDefaultUndoSizeLimit;
  std::string tempFolder_;
  bool spillFailureReported_ = false;
};

// The undo facade every object carries: it lives inside the object, counts through it and
// forwards to the undo list of the object's document; a detached object's facade does nothing.
class TISlideShowUndo : public Implements<TAggregatedObject, ISlideShowUndo> {
  OST_CLASS(TISlideShowUndo, TAggregatedObject)

 public:
  explicit TISlideShowUndo(TSlideShowObject* obj);

  TNotifyEvent GetOnChange() override;
  void SetOnChange(const TNotifyEvent& value) override;
  bool CanUndo() override;
  bool Undo(bool dryRun) override;
  std::string GetUndoCaption() override;
  bool AddSteps(const std::vector<TSlideShowObject*>& objects, const std::string& caption, std::uint8_t chainFlag,
                std::uint8_t kind) override;
  bool AddStep(TSlideShowObject* obj, const std::string& caption, std::uint8_t chainFlag, std::uint8_t kind) override;
  void BeginStep(const std::string& caption, std::uint8_t kind, std::uint8_t chainFlag) override;
  bool RecordObject(TSlideShowObject* obj, bool recursive) override;
  void RememberMoveSource(TSlideShowObject* obj) override;
  void ForgetMoveSource() override;
  void RecordMove(TSlideShowObject* obj) override;
  void CancelStep() override;
  void EndStep() override;

 private:
  TSlideShowUndoList* List();
  TSlideShowObject* obj_;
};

class TSlideShowObjectList;
// The undo list of the document List belongs to; nullptr without one.
TSlideShowUndoList* UndoListOf(TSlideShowObjectList* list);

}  // namespace ost
