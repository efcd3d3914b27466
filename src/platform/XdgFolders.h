// The XDG base folders (per-user and system-wide configuration and data, cache) that take the place of
// the Windows shell folders. Every call reads the environment afresh, so tests can point HOME and the
// XDG_* variables at temporary folders.
//
// Rules of the XDG base-directory convention: a variable that is unset, empty or holds a relative
// path counts as unset and the default is used; list variables (XDG_CONFIG_DIRS, XDG_DATA_DIRS) are
// split at ":" and their relative entries dropped. Answers carry no trailing "/".
#pragma once

#include <string>
#include <vector>

namespace ost {

// $HOME, else the home folder of the user's account; empty when neither is known.
std::string GetHomeFolder();
// $XDG_CONFIG_HOME, default ~/.config.
std::string GetXdgConfigHome();
// $XDG_DATA_HOME, default ~/.local/share.
std::string GetXdgDataHome();
// $XDG_CACHE_HOME, default ~/.cache.
std::string GetXdgCacheHome();
// $XDG_CONFIG_DIRS in order of preference, default /etc/xdg.
std::vector<std::string> GetXdgConfigDirs();
// $XDG_DATA_DIRS in order of preference, default /usr/local/share and /usr/share.
std::vector<std::string> GetXdgDataDirs();
// $TMPDIR when absolute, else /tmp.
std::string GetTempFolder();

}  // namespace ost
