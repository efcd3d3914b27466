/*
 * Implements TLanguageAccess, which derives a program file's translation file name from the
 * localizer's current language, looks for that file, and switches the language behind a wait
 * window before telling the user the outcome. CleanupLanguageFiles keeps a stamp for each
 * companion program file under an HKEY_CURRENT_USER key; the stamp is a packed DOS date-time plus
 * the file size. It deletes a language file once its companion's stamp changes, reading the key in
 * one phase and writing the new stamps in a second.
 */
#include "framework/LanguageAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "framework/FileTools.h"
#include "platform/Localizer.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/UserDialogs.h"

namespace ost {
namespace {

std::string BareName(const std::string& fileName) {
  const std::size_t slash = fileName.rfind(kPathDelimiter);
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// The extension with its dot; empty when the name has none.
std::string FileExtension(const std::string& fileName) { return fileName.substr(RemoveFileExt(fileName).size()); }

// Program files in the order they are looked for beside a language file; the last, no extension,
// is the form of program files on this system.
constexpr const char* kCompanionExtensions[] = {".plg", ".exe", ".bpl", ".dll", ""};

bool DeleteLanguageFile(const std::string& fileName) { return ::unlink(fileName.c_str()) == 0; }

// Hides the wait window however the switch ends.
class TWaitWindowScope {
 public:
  TWaitWindowScope(Ref<IUserDialogs> dialogs, const std::string& text) : dialogs_(std::move(dialogs)) {
    dialogs_->ShowWaitWindow(text, {});
  }
  ~TWaitWindowScope() { dialogs_->HideWaitWindow(); }
  TWaitWindowScope(const TWaitWindowScope&) = delete;
  TWaitWindowScope& operator=(const TWaitWindowScope&) = delete;

 private:
  Ref<IUserDialogs> dialogs_;
};

// Whether two language IDs name the same language (its forms count as one: the localizer keeps its
// own language under one form).
bool SameLanguage(std::int32_t a, std::int32_t b) { return (a & 0x3FF) == (b & 0x3FF); }

// Switches the localizer to LanguageID; when it did not take it, back to the language before. Whether
// it took it.
bool SwitchLanguageTaken(std::int32_t languageID) {
  const Ref<ILocalizer> localizer = GetLocalizer();
  const std::int32_t before = localizer->GetLanguageID();
  localizer->SwitchLanguage(languageID);
  const std::int32_t now = localizer->GetLanguageID();
  // Only the low ten bits are compared. Asking for 0x0807 while the localizer reports 0x0407
  // counts as taken, since both mask to 0x007.
  if (SameLanguage(now, languageID)) return true;
  // Reverts only when the localizer ended on a third language; if it stayed on the old one,
  // nothing more is switched.
  if (!SameLanguage(now, before)) localizer->SwitchLanguage(before);
  return false;
}

std::string LanguageNotLoadedText(std::int32_t languageID, const std::string& shownName) {
  // Falls back from the shown name to the abbreviated name, then to the bare number, e.g. "1031".
  const std::string name = shownName.empty() ? GetAbbreviatedLanguageName(languageID) : shownName;
  return Format(Tr(SLanguageNotLoaded), {name.empty() ? std::to_string(languageID) : name});
}

}  // namespace

TLanguageAccess::TLanguageAccess(const std::string& languageDir, const std::string& userLanguageDir)
    : languageDir_(AppendPathDelimiter(languageDir)), userLanguageDir_(AppendPathDelimiter(userLanguageDir)) {
  if (!userLanguageDir_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(userLanguageDir_, ec);
  }
}

std::int32_t TLanguageAccess::GetLanguageID() { return GetLocalizer()->GetLanguageID(); }

bool TLanguageAccess::TranslateComponent(TObject* component) {
  // The localizer's outcome is not checked, so the answer is always True.
  GetLocalizer()->TranslateComponent(component);
  return true;
}

void TLanguageAccess::GetLanguageFileName(const std::string& fileName, bool inLanguageFolder,
                                          bool languageBeforeExt, std::string& langFileName) {
  const std::string language = GetLanguageSuffix(GetLanguageID());
  const std::string extension = FileExtension(fileName);
  // With a suffix of XX, "dir/Tool.plg" becomes "dir/Tool.XX.plg" when languageBeforeExt, else
  // "dir/Tool.plg.XX"; inLanguageFolder replaces "dir/" by languageDir_.
  const std::string suffix = languageBeforeExt ? "." + language + extension : extension + "." + language;
  langFileName = inLanguageFolder ? languageDir_ + RemoveFileExt(BareName(fileName)) + suffix
                                  : RemoveFileExt(fileName) + suffix;
}

void TLanguageAccess::FindLanguageFile(const std::string& fileName, bool inLanguageFolder, bool languageBeforeExt,
                                       std::string& langFileName) {
  // Cleared first so that a missing file or any exception leaves an empty name instead of a stale
  // one.
  langFileName.clear();
  try {
    std::string candidate;
    GetLanguageFileName(fileName, inLanguageFolder, languageBeforeExt, candidate);
    if (IsExistingFile(candidate)) langFileName = std::move(candidate);
  } catch (const std::exception&) {
    langFileName.clear();
  }
}

bool TLanguageAccess::CanSwitchLanguage() { return GetLocalizer()->GetLanguages().size() > 1; }

void TLanguageAccess::SwitchLanguage(std::int32_t languageID) {
  const Ref<IUserDialogs> dialogs = GetUserDialogs();
  bool taken = false;
  {
    TWaitWindowScope wait(dialogs, Tr(SLanguageSwitch));
    taken = SwitchLanguageTaken(languageID);
  }
  dialogs->ShowMessage(taken ? Tr(SLanguageSwitchRestart) : LanguageNotLoadedText(languageID, {}));
}

bool SwitchLanguageOrTell(std::int32_t languageID, const std::string& shownName) {
  if (SwitchLanguageTaken(languageID)) return true;
  GetUserDialogs()->ShowMessage(LanguageNotLoadedText(languageID, shownName));
  return false;
}

// Packs local time into 32 bits: year minus 1980 in the top seven bits, then month, day, hour,
// minute and seconds halved (59 becomes 29). Years outside 1980 to 2107 do not fit and, like a
// failed conversion, give 0.
std::uint32_t DateTimeToDosDateTime(std::time_t time) {
  std::tm local{};
  if (!::localtime_r(&time, &local)) return 0;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                             (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                             static_cast<std::uint32_t>(local.tm_mday);
  const std::uint32_t clock = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                              (static_cast<std::uint32_t>(local.tm_min) << 5) |
                              static_cast<std::uint32_t>(local.tm_sec / 2);
  return (date << 16) | clock;
}

std::uint32_t GetCompanionStamp(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const std::uint32_t age = DateTimeToDosDateTime(st.st_mtim.tv_sec);
  if (age == 0) return 0;
  // The size is added to the packed time, so a changed size alone changes the stamp; the sum wraps
  // modulo 2^32.
  return age + static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.st_size));
}

void CleanupLanguageFiles(const std::string& languageDir, const std::string& companionDir,
                          const std::string& registryKey) {
  CleanupLanguageFiles(languageDir, companionDir, registryKey, DeleteLanguageFile);
}

void CleanupLanguageFiles(const std::string& languageDir, const std::string& companionDir,
                          const std::string& registryKey, const std::function<bool(const std::string&)>& deleteFile) {
  // No folder would list the current directory, whatever that happens to be.
  if (languageDir.empty()) return;
  const std::string companionFolder = AppendPathDelimiter(companionDir);
  std::vector<std::pair<std::string, std::uint32_t>> remembered;
  {
    // First phase: the key is only read here, and the block closes it before it is reopened for
    // writing below.
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    const bool keyOpen = registry.OpenKeyReadOnly(registryKey);
    for (const std::string& languageFile : CreateFileList(languageDir, "*.*", false)) {
      const std::string name = RemoveFileExt(BareName(languageFile));
      const bool hasExtension = name.size() != BareName(languageFile).size();
      std::string companion;
      for (const char* extension : kCompanionExtensions) {
        // A language file without extension would be its own companion's name: it has none.
        if (*extension == '\0' && !hasExtension) break;
        // The first existing companion wins in kCompanionExtensions order, so Tool.plg is chosen
        // over Tool.dll.
        if (IsExistingFile(companionFolder + name + extension)) {
          companion = name + extension;
          break;
        }
      }
      // A language file without a companion is neither deleted nor recorded.
      if (companion.empty()) continue;
      const std::uint32_t stamp = GetCompanionStamp(companionFolder + companion);
      std::uint32_t stored = 0;
      // A missing key, a missing value or a value of another type all read as 0.
      if (keyOpen && registry.GetDataType(companion) == TRegDataType::rdInteger)
        stored = static_cast<std::uint32_t>(registry.ReadInteger(companion));
      // Stored 0 means the companion is new: its stamp is recorded and the file kept. A changed
      // stamp is replaced only if the delete succeeded, so a failed delete is retried next run; an
      // unchanged stamp writes nothing.
      if (stored == 0)
        remembered.emplace_back(companion, stamp);
      else if (stored != stamp && deleteFile(languageFile))
        remembered.emplace_back(companion, stamp);
    }
  }
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey(registryKey, true)) return;
  // The cast stores the stamp's bit pattern, which the read above casts back to the same unsigned
  // value.
  for (const auto& [companion, stamp] : remembered) registry.WriteInteger(companion, static_cast<std::int32_t>(stamp));
  registry.CloseKey();
}

}  // namespace ost
