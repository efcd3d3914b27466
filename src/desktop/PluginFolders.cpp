#include "desktop/PluginFolders.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "framework/FileTools.h"
#include "platform/FailureReport.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {
// A plug-in file whose loading raised: the file, then (in the log line) why.
constexpr const char* SPluginNotLoaded = "Das Plug-in \"%s\" konnte nicht geladen werden";
}  // namespace

namespace {

// The file a plug-in entry stands for: itself, or the file its link leads to; '' for a link whose
// file is gone.
std::string PluginFileOf(const std::string& entry) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_symlink(entry, error)) return entry;
  const fs::path target = fs::canonical(entry, error);
  if (error || !fs::is_regular_file(target, error)) return {};
  return target.string();
}

}  // namespace

bool LoadPluginsFromFolders(TExternalPluginManager& manager, TExternalPluginProperties* settings,
                            const std::vector<std::string>& folders) {
  if (settings) manager.SkipList.SetText(settings->SkipList.GetText());
  manager.CleanSkipList();
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    try {
      for (const std::string& entry : CreateFileList(folder, "*.plg", true)) {
        const std::string file = PluginFileOf(entry);
        if (file.empty()) continue;
        try {
          manager.LoadPlugin(file, true);
        } catch (const std::exception&) {
          // The other plug-ins still load; the log names the file and why.
          ReportCaughtFailure(Format(Tr(SPluginNotLoaded), {file}));
        }
      }
    } catch (const std::exception&) {
      // A folder that cannot be listed holds no plug-in to load; the next folder is read.
    }
  }
  if (settings) settings->UpdateFromManager(manager);
  return !manager.AnyPluginFailed();
}

}  // namespace ost
