// The temporary-folder service: folders for scratch files below the temporary root, folders with a
// unique random name, and managed folders that delete themselves when their last reference goes.
// Every folder name handed out ends with "/", except an empty result.
// Threads: the service's settings are fixed when it is made, so every operation may be called from
// any thread (the random folder names come from a locked generator); a managed folder is deleted by
// whichever thread gives back its last reference.
#pragma once

#include <string>

#include "platform/Interface.h"

namespace ost {

class ITempDir : public IInterface {
  OST_INTERFACE(IInterface, "{0189428A-29F6-4955-A30D-E004E3551D5B}")
  // The temporary root, with SubDir below it when given; created with its parents when ForceCreate
  // (a failure to create is ignored).
  virtual void GetTempDir(const std::string& subDir, bool forceCreate, std::string& dir) = 0;
  // Root + Prefix + a random number, a name no folder has yet; a failure to create raises.
  virtual void CreateUniqueTempDir(const std::string& prefix, bool forceCreate, std::string& dir) = 0;
};

class IManagedDir : public IInterface {
  OST_INTERFACE(IInterface, "{DC90D93F-5647-4144-A1A2-F273EE688287}")
  virtual void GetPath(std::string& path) = 0;
};

class IManagedTempDir : public IInterface {
  OST_INTERFACE(IInterface, "{F80421BE-3845-47A0-A221-E98247DACC59}")
  // A unique folder directly below the managed root; deleted with its contents when the last
  // reference goes, unless KeepFolder.
  virtual void CreateManagedTempDir(bool keepFolder, const std::string& prefix, bool forceCreate,
                                    Ref<IManagedDir>& dir) = 0;
};

}  // namespace ost
