/*
 * Implements the temporary-folder settings. The code builds paths below the system temporary
 * folder or a chosen root, picks unused random folder names, hands out managed folders below a
 * per-user root, and stores its two settings in one sub-chunk. Construction empties the managed
 * root when the named lock has no other holder and then holds the lock. Destruction lets go of the
 * lock first and checks again, so the last instance cleans up. The module functions list one
 * instance in the program property list and keep a reference to it until the end.
 */
#include "persistence/TempPropertiesUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <random>

#include "framework/AfterInitialization.h"
#include "framework/FileTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/PropertiesList.h"
#include "persistence/TempDirImp.h"
#include "platform/SysUtils.h"
#include "platform/XdgFolders.h"

namespace ost {

namespace {

// Gives a number in 0..0x0FFFFFFE from one generator that is seeded once; the mutex serialises
// access because every thread shares the generator.
std::uint32_t RandomBelowLimit() {
  static std::mutex guard;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard lock(guard);
  return std::uniform_int_distribution<std::uint32_t>(0, 0x0FFFFFFE)(generator);
}

// The settings object the module's start-up listed in the program property list.
Ref<ITempDir>& ListedTempProperties() {
  static Ref<ITempDir> listed;
  return listed;
}

}  // namespace

TTempProperties::TTempProperties() : TTempProperties(true, {}) {}

TTempProperties::TTempProperties(bool useSystemTemp, std::string tempRoot)
    : UseSystemTemp(useSystemTemp), TempRoot(std::move(tempRoot)) {
  // Cleanup runs before this instance holds the lock, so the probe sees only other holders; a
  // second instance in any process leaves the managed root alone.
  CleanupManagedDir();
  lock_ = std::make_unique<TNamedLock>(GetMutexName());
  lock_->Hold();
}

TTempProperties::~TTempProperties() {
  // The lock goes first, so this instance no longer counts as a holder when CleanupManagedDir
  // probes for others.
  lock_.reset();
  CleanupManagedDir();
}

void TTempProperties::GetTempDir(const std::string& subDir, bool forceCreate, std::string& dir) {
  dir = AppendPathDelimiter(UseSystemTemp ? GetTempFolder() : TempRoot);
  if (!subDir.empty()) dir = AppendPathDelimiter(dir + subDir);
  // Creation errors are swallowed through the error_code: the path comes back whether or not the
  // folder exists.
  if (forceCreate && !dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
  }
}

void TTempProperties::CreateUniqueTempDir(const std::string& prefix, bool forceCreate, std::string& dir) {
  // Draws random names until one names nothing at all; symlink_status does not follow links, so a
  // dangling link also counts as taken.
  do GetTempDir(prefix + std::to_string(RandomBelowLimit()), false, dir);
  while (std::filesystem::exists(std::filesystem::symlink_status(dir)));
  // Unlike GetTempDir, this create_directories has no error_code and raises on failure.
  if (forceCreate) std::filesystem::create_directories(dir);
}

void TTempProperties::CreateManagedTempDir(bool keepFolder, const std::string& prefix, bool forceCreate,
                                           Ref<IManagedDir>& dir) {
  const std::string root = GetManagedRoot();
  // The root is made with mode 0700 and then refused unless it is a real folder owned by this user
  // with no group or other permission bits set, whoever created it first.
  if (forceCreate && !root.empty()) {
    std::string parent;
    GetTempDir({}, true, parent);
    ::mkdir(root.c_str(), 0700);
    struct stat st {};
    if (!IsOwnDir(root) || ::stat(root.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
      throw Exception(Format(SManagedRootUnsafe, {root}));
  }
  std::string name;
  GetManagedDirName(name);
  std::string path;
  // The prefix is relative to the temporary root: managed name, "-", user id, "/", then prefix
  // plus random number, so the new folder lands inside the managed root.
  CreateUniqueTempDir(name + "-" + std::to_string(::getuid()) + "/" + prefix, forceCreate, path);
  // The managed folder keeps a reference to this object as its owner, so the settings object stays
  // alive while any managed folder exists.
  dir = Ref<IManagedDir>(New<TManagedDir>(path, Ref<IManagedTempDir>(this), keepFolder));
}

std::string TTempProperties::GetEditorFrameClassNames() const {
  return TProperties::GetEditorFrameClassNames() + "\r\n" + kTempPropertyEditorFrame;
}

bool TTempProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TProperties::SaveToZirpStream(stream)) return false;
  // The two settings follow the inherited data in sub-chunk 0; Close ends the chunk before true is
  // returned.
  TWriteSubChunkScope chunk(stream, 0);
  stream.WriteByte(UseSystemTemp ? 1 : 0);
  stream.WriteString(TempRoot);
  chunk.Close();
  return true;
}

bool TTempProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    const bool useSystemTemp = stream.ReadByte() != 0;
    std::string tempRoot = stream.ReadString();
    // Both values are read into locals first, so a read that raises leaves the current settings
    // untouched.
    UseSystemTemp = useSystemTemp;
    TempRoot = std::move(tempRoot);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TTempProperties::GetManagedDirName(std::string& name) { name = kManagedDirName; }

std::string TTempProperties::GetManagedRoot() {
  std::string name, dir;
  GetManagedDirName(name);
  GetTempDir(name + "-" + std::to_string(::getuid()), false, dir);
  return dir;
}

std::string TTempProperties::GetMutexName() {
  std::string root;
  GetTempDir({}, false, root);
  std::string name = kTempMutexGuid;
  // Every "/" and ":" is dropped from the root, so the lock name depends only on the remaining
  // characters of the temporary root.
  for (char c : root)
    if (c != '/' && c != ':') name += c;
  // Keeps the first 259 characters and the last one. Example: for 300 characters, the 40 at
  // 259..298 go and index 299 stays, which gives 260.
  if (name.size() > kMaxMutexName) name.erase(kMaxMutexName - 1, name.size() - kMaxMutexName);
  return name;
}

void TTempProperties::CleanupManagedDir() {
  TNamedLock probe(GetMutexName());
  // Returns at once when another holder of the lock exists, in this or any other process of the
  // user.
  if (!probe.TryAlone()) return;
  std::string root;
  GetTempDir({}, false, root);
  // With no root the managed root is a relative name: emptying it would hit a folder of that name
  // under whatever the current directory happens to be.
  if (root.empty()) return;
  const std::string managed = GetManagedRoot();
  // Only a real folder owned by this user is emptied; a link or a foreign folder in its place is
  // left alone.
  if (IsOwnDir(managed)) DeleteFilesByMask(managed, "*.*", true, true, true);
}

void InitTempPropertiesModule() {
  TPropertiesList* program = GetProgramProperties();
  if (!program) return;
  TProperties* properties =
      program->AddClass(TTempProperties::StaticClass(), TTempProperties::StaticClass(), false, SBasicSettingsCategory);
  // The list creates the instance from the class; if the item is not a TTempProperties, nothing is
  // kept and GetTempProperties stays nil.
  auto* temp = dynamic_cast<TTempProperties*>(properties);
  if (!temp) return;
  // Reference counting is switched on before the first Ref is taken, so that reference decides the
  // object's lifetime from here on.
  temp->SetRefCounted(true);
  ListedTempProperties() = Ref<ITempDir>(static_cast<ITempDir*>(temp));
  // The category is set again after initialization, because its text may only be final by then.
  GetAfterInitialization()->AddProc([] {
    if (TPropertiesList* list = GetProgramProperties())
      list->SetCategory(TTempProperties::StaticClass(), SBasicSettingsCategory);
  });
  GetUnregisterHooks()->AddProc([] {});
}

void FinalizeTempPropertiesModule() {
  // The reference is moved out and cleared first, so GetTempProperties answers nil from here on.
  Ref<ITempDir> listed = std::move(ListedTempProperties());
  ListedTempProperties() = nullptr;
  if (!listed) return;
  // The list does not own the object: take it out before it goes, so the list never points at a
  // freed object.
  if (TPropertiesList* program = GetProgramProperties()) {
    TPropertiesListItem* item = program->FindItem(TTempProperties::StaticClass());
    // The entry is removed only while the list still holds this very object, not another one
    // registered under the class since.
    if (item && item->Properties == dynamic_cast<TTempProperties*>(listed.get()))
      program->RemoveKey(TTempProperties::StaticClass());
  }
}

Ref<ITempDir> GetTempProperties() { return ListedTempProperties(); }

}  // namespace ost
