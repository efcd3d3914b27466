// The temporary-folder settings and service: where scratch folders go (the system's temporary folder
// or a root of the user's choice), folders with a unique random name, and managed folders that delete
// themselves when their last reference goes.
//
// Managed folders live below one managed root inside the temporary root. Every instance, in any
// process of this user, holds a named lock derived from the temporary root: the instance that finds
// no other holder empties the managed root when it starts, and the last one to end empties it again,
// so folders left by crashed runs go without touching those a running instance still uses. The
// managed root is private to the user (its name carries the user id; it is made mode 0700 and must be
// a real folder owned by the user), since the temporary folder is usually shared by everyone. With no
// temporary root the managed root would be a relative name, so nothing is emptied then. Deleting
// never follows a link.
//
// As a settings object of the program property list ("Grundeinstellungen") it stores UseSystemTemp
// and TempRoot, after the inherited data, in one sub-chunk with ID 0: one byte (0 or 1), then the
// root as a chunked-stream string.
//
// Threads: the operations of ITempDir and IManagedTempDir may be called from any thread once the
// settings are fixed (the random folder names come from a locked generator); loading settings
// belongs to the main thread.
#pragma once

#include <memory>
#include <string>

#include "framework/TempDirInt.h"
#include "persistence/Properties.h"
#include "platform/NamedLock.h"

namespace ost {

inline constexpr const char* kManagedDirName = "Norvik_Managed";
inline constexpr const char* kTempMutexGuid = "{A72BD267-0F22-42C1-9CCF-5C66C727E953}";
inline constexpr std::size_t kMaxMutexName = 260;
inline constexpr const char* SManagedRootUnsafe = "Der verwaltete temporäre Ordner ist nicht sicher: %s";
inline constexpr const char* kTempPropertyEditorFrame = "TTempPropertyEditorFrame";

class TTempProperties : public Implements<TProperties, IManagedTempDir, ITempDir> {
  OST_CLASS(TTempProperties, TProperties)

 public:
  // The system temporary folder as the root. Empties the managed root when no other instance holds
  // the lock, then holds it.
  TTempProperties();
  // With UseSystemTemp the root is the system temporary folder, else TempRoot (empty: no root).
  TTempProperties(bool useSystemTemp, std::string tempRoot);
  // Lets go of the lock, then empties the managed root when no other instance holds it.
  ~TTempProperties() override;

  void GetTempDir(const std::string& subDir, bool forceCreate, std::string& dir) override;
  void CreateUniqueTempDir(const std::string& prefix, bool forceCreate, std::string& dir) override;
  void CreateManagedTempDir(bool keepFolder, const std::string& prefix, bool forceCreate,
                            Ref<IManagedDir>& dir) override;

  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  // False when the sub-chunk cannot be read.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  virtual void GetManagedDirName(std::string& name);
  // The managed root: the temporary root + the managed folder name + "-" + the user id + "/".
  std::string GetManagedRoot();
  // GUID + the temporary root without "/" and ":", at most 260 characters (the first 259 and the last).
  std::string GetMutexName();
  // Empties the managed root when no other instance holds the lock and there is a temporary root.
  void CleanupManagedDir();

  bool UseSystemTemp = true;
  std::string TempRoot;

 private:
  std::unique_ptr<TNamedLock> lock_;
};

// The module's start-up, called by the desktop shell after the program property list exists: lists a
// TTempProperties under its own class in the program property list (category "Grundeinstellungen",
// not owned by the list), switches its reference counting on and keeps a reference to it; queues
// setting the category again after initialization (the category text may be translated by then).
void InitTempPropertiesModule();
// The module's end: takes the object out of the program property list and lets go of the reference,
// which frees it.
void FinalizeTempPropertiesModule();
// The settings object the start-up listed; nil before it and after the end.
Ref<ITempDir> GetTempProperties();

}  // namespace ost
