// The temporary-folder service and its managed folders.
//
// Managed folders live below one managed root inside the temporary root. Every instance of the
// service, in any process of this user, holds a named lock derived from the temporary root: the
// instance that finds no other holder empties the managed root when it starts, and the last one to
// end empties it again, so folders left by crashed runs go without touching those a running instance
// still uses. The managed root is private to the user (its name carries the user id; it is made
// mode 0700 and must be a real folder owned by the user), since the temporary folder is usually
// shared by everyone. With no temporary root the managed root would be a relative name, so nothing is
// emptied then. Deleting never follows a link.
#pragma once

#include <memory>
#include <string>

#include "framework/TempDirInt.h"
#include "platform/NamedLock.h"

namespace ost {

inline constexpr const char* kManagedDirName = "Norvik_Managed";
inline constexpr const char* kTempMutexGuid = "{A72BD267-0F22-42C1-9CCF-5C66C727E953}";
inline constexpr std::size_t kMaxMutexName = 260;
inline constexpr const char* SManagedRootUnsafe = "Der verwaltete temporäre Ordner ist nicht sicher: %s";

class TTempDir : public Implements<TInterfacedObject, ITempDir, IManagedTempDir> {
  OST_CLASS(TTempDir, TInterfacedObject)

 public:
  // With UseSystemTemp the root is the system temporary folder, else TempRoot (empty: no root).
  explicit TTempDir(bool useSystemTemp = true, std::string tempRoot = {});
  ~TTempDir() override;

  void GetTempDir(const std::string& subDir, bool forceCreate, std::string& dir) override;
  void CreateUniqueTempDir(const std::string& prefix, bool forceCreate, std::string& dir) override;
  void CreateManagedTempDir(bool keepFolder, const std::string& prefix, bool forceCreate,
                            Ref<IManagedDir>& dir) override;

  virtual void GetManagedDirName(std::string& name);
  // The managed root: the temporary root + the managed folder name + "-" + the user id + "/".
  std::string GetManagedRoot();
  // GUID + the temporary root without "/" and ":", at most 260 characters (the first 259 and the last).
  std::string GetMutexName();
  // Empties the managed root when no other instance holds the lock and there is a temporary root.
  void CleanupManagedDir();

 private:
  bool useSystemTemp_;
  std::string tempRoot_;
  std::unique_ptr<TNamedLock> lock_;
};

// A managed folder: deleted with its contents when its last reference goes, unless KeepFolder. It
// holds the service, so the service outlives every managed folder.
class TManagedDir : public Implements<TInterfacedObject, IManagedDir> {
  OST_CLASS(TManagedDir, TInterfacedObject)

 public:
  TManagedDir(std::string path, Ref<IManagedTempDir> owner, bool keepFolder);
  ~TManagedDir() override;

  void GetPath(std::string& path) override { path = path_; }

 private:
  std::string path_;
  Ref<IManagedTempDir> owner_;
  bool keepFolder_;
};

}  // namespace ost
