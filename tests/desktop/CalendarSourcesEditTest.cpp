// The calendars page's state: the folder choice read from and written to the dynamic tree's
// settings (every folder, a list, folders the store does not show now, the birthdays' mirror), the
// files added and removed, and birthdays and appointments switched.
#include <gtest/gtest.h>

#include "desktop/CalendarSourcesEdit.h"

namespace ost {
namespace {

std::vector<TCalendarStoreFolder> StoreFolders() {
  return {{"cal-1", "Privat", false, "local"},
          {"book-1", "Kontakte", true, "local"},
          {"mirror", "Geburtstage", false, kContactsMirrorBackend}};
}

std::vector<bool> Checks(const TCalendarSourcesEdit& edit) {
  std::vector<bool> checks;
  for (const TCalendarSourceFolder& folder : edit.Folders) checks.push_back(folder.Checked);
  return checks;
}

TEST(CalendarSourcesEditTest, WithoutAListEveryFolderButTheMirrorIsCheckedAndStaysUnlisted) {
  auto sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  TCalendarSourcesEdit edit;
  edit.Load(*sources, StoreFolders());
  EXPECT_EQ(Checks(edit), (std::vector<bool>{true, true, false}));
  sources->UseFolderList = true;  // a list stored before is dropped when every folder is chosen again
  sources->FolderIDs = {"cal-1"};
  edit.Store(*sources);
  EXPECT_FALSE(sources->UseFolderList);
  EXPECT_TRUE(sources->FolderIDs.empty());
}

TEST(CalendarSourcesEditTest, AFolderLeftOutListsTheOthersAndKeepsAbsentOnes) {
  auto sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  sources->UseFolderList = true;
  sources->FolderIDs = {"away", "cal-1", "book-1"};
  TCalendarSourcesEdit edit;
  edit.Load(*sources, StoreFolders());
  EXPECT_EQ(Checks(edit), (std::vector<bool>{true, true, false}));
  edit.Folders[1].Checked = false;
  edit.Folders[2].Checked = true;
  edit.Store(*sources);
  EXPECT_TRUE(sources->UseFolderList);
  EXPECT_EQ(sources->FolderIDs, (std::vector<std::string>{"away", "cal-1", "mirror"}));
  // Read back, the same choice.
  TCalendarSourcesEdit again;
  again.Load(*sources, StoreFolders());
  EXPECT_EQ(Checks(again), (std::vector<bool>{true, false, true}));
}

TEST(CalendarSourcesEditTest, WithoutTheStoreTheFolderChoiceStaysAsStored) {
  auto sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  sources->UseFolderList = true;
  sources->FolderIDs = {"cal-1"};
  TCalendarSourcesEdit edit;
  edit.Load(*sources, {});
  edit.Birthdays = false;
  edit.Store(*sources);
  EXPECT_TRUE(sources->UseFolderList);
  EXPECT_EQ(sources->FolderIDs, (std::vector<std::string>{"cal-1"}));
  EXPECT_FALSE(sources->ImportBirthdays);
  EXPECT_TRUE(sources->ImportAppointments);
}

TEST(CalendarSourcesEditTest, FilesAreAddedOnceAndRemovedByIndex) {
  auto sources = MakeOwned<TCalendarDynamicEventTreeProperties>();
  sources->CalendarFiles = {"/a.ics"};
  TCalendarSourcesEdit edit;
  edit.Load(*sources, StoreFolders());
  EXPECT_TRUE(edit.AddFile("/b.ics"));
  EXPECT_FALSE(edit.AddFile("/a.ics"));
  EXPECT_FALSE(edit.AddFile(""));
  EXPECT_FALSE(edit.RemoveFile(2));
  EXPECT_TRUE(edit.RemoveFile(0));
  edit.Appointments = false;
  edit.Store(*sources);
  EXPECT_EQ(sources->CalendarFiles, (std::vector<std::string>{"/b.ics"}));
  EXPECT_FALSE(sources->ImportAppointments);
}

}  // namespace
}  // namespace ost
