// Loading plug-ins from folders: sub-folders are searched, a link is followed to its file, a link
// whose file is gone is passed over, and a file that fails to load does not stop the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/DesktopTestTools.h"
#include "desktop/PluginFolders.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// The program's modules, in a home of the test's own.
class PluginFoldersTest : public test::TProgramModulesTest {};

TEST_F(PluginFoldersTest, LinksAreFollowedAndMissingTargetsSkipped) {
  test::TTempHome& home = home_;
  const fs::path folder = fs::path(home.Root()) / "Plugins", outside = fs::path(home.Root()) / "woanders";
  fs::create_directories(folder / "sub");
  fs::create_directories(outside);
  // Files that are no libraries: each is tried and fails.
  std::ofstream(outside / "echt.plg") << "kein Programm";
  std::ofstream(folder / "sub" / "direkt.plg") << "kein Programm";
  fs::create_symlink(outside / "echt.plg", folder / "verweis.plg");
  fs::create_symlink(outside / "weg.plg", folder / "fehlt.plg");
  TPlugins plugins;
  {
    TOwned<TExternalPluginManager> manager(New<TExternalPluginManager>(&plugins));
    EXPECT_FALSE(LoadPluginsFromFolders(*manager, nullptr, {"", folder.string()})) << "the files failed";
    std::vector<std::string> tried;
    for (int i = 0; i < manager->PackageList().GetCount(); ++i)
      tried.push_back(manager->PackageList().GetItem(i)->FileName());
    EXPECT_EQ(tried, (std::vector<std::string>{(folder / "sub" / "direkt.plg").string(),
                                               fs::canonical(outside / "echt.plg").string()}));
    // Nothing to load: no failure.
    TOwned<TExternalPluginManager> empty(New<TExternalPluginManager>(&plugins));
    EXPECT_TRUE(LoadPluginsFromFolders(*empty, nullptr, {(fs::path(home.Root()) / "leer").string()}));
  }
}

}  // namespace
}  // namespace ost
