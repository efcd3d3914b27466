// Loading external plug-ins from folders: every "*.plg" of the folders and their sub-folders, where a
// plug-in file may also be a symbolic link to one kept elsewhere (the link is followed to its file,
// which the loader then checks and loads; a link whose file is gone is passed over). Failures of
// single files do not stop the load.
//
// Threads: main thread only (start-up).
#pragma once

#include <string>
#include <vector>

#include "framework/ExternalPluginManager.h"
#include "persistence/ExternalPlugins.h"

namespace ost {

// The manager takes the skip list from Settings (when given) and is prepared; the files of Folders
// (empty ones skipped) are loaded; Settings takes the manager's state over. True when no plug-in
// failed.
bool LoadPluginsFromFolders(TExternalPluginManager& manager, TExternalPluginProperties* settings,
                            const std::vector<std::string>& folders);

}  // namespace ost
