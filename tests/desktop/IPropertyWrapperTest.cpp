// The settings wrapper of the month and weekday names: its stream form is the names' own, a copy
// edits names of its own, defaults clear the names, and the names page is offered.
#include "desktop/IPropertyToTPropertiesWrapper.h"

#include <gtest/gtest.h>

#include "desktop/DesktopTestTools.h"
#include "persistence/PropertiesList.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"

namespace ost {
namespace {

using AlbumLanguagePropertiesWrapperTest = test::TProgramModulesTest;

TEST_F(AlbumLanguagePropertiesWrapperTest, StoresTheWrappedNamesAndCopiesEditOwnNames) {
  TOwned<TAlbumLanguageProperties> names = MakeOwned<TAlbumLanguageProperties>();
  names->Names.SetValue("monday", "Monday");
  names->Extra = "x";
  TOwned<TAlbumLanguagePropertiesWrapper> wrapper = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  wrapper->SetWrapped(Ref<IProperty>(names.get()));
  EXPECT_EQ(wrapper->GetNames(), names.get());

  // Through a stream into another wrapper's own names.
  TMemoryStream stream;
  ASSERT_TRUE(wrapper->SaveToStream(stream, 0, 0));
  stream.SetPosition(0);
  TOwned<TAlbumLanguagePropertiesWrapper> loaded = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  ASSERT_TRUE(loaded->LoadFromStream(stream, 0, 0));
  std::string text;
  ASSERT_TRUE(loaded->GetNames()->GetName("monday", text));
  EXPECT_EQ(text, "Monday");
  EXPECT_EQ(loaded->GetNames()->Extra, "x");

  // A copy (as the settings dialog edits it) changes the original only when assigned back.
  TOwnedProperties copy = wrapper->Clone();
  auto* copied = dynamic_cast<TAlbumLanguagePropertiesWrapper*>(copy.get());
  ASSERT_TRUE(copied);
  ASSERT_NE(copied->GetNames(), names.get());
  copied->GetNames()->Names.SetValue("monday", "Lundi");
  EXPECT_EQ(names->Names.GetValue("monday"), "Monday");
  wrapper->Assign(copy.get());
  EXPECT_EQ(names->Names.GetValue("monday"), "Lundi");
  EXPECT_EQ(wrapper->GetNames(), names.get()) << "assigning keeps the wrapped object";

  // Defaults: no names of its own, the built-in ones again.
  wrapper->ResetToDefaults();
  EXPECT_EQ(names->Names.GetCount(), 0);
  ASSERT_TRUE(names->GetName("monday", text));
  EXPECT_EQ(text, "Montag");

  // The wrapper gives up the names before they go.
  wrapper->SetWrapped(nullptr);
}

TEST_F(AlbumLanguagePropertiesWrapperTest, OffersTheNamesPageWithTheWrappersCaption) {
  TOwned<TAlbumLanguagePropertiesWrapper> wrapper = MakeOwned<TAlbumLanguagePropertiesWrapper>();
  EXPECT_NE(wrapper->GetEditorFrameClassNames().find("TIPropertySheetWrapper"), std::string::npos);
  EXPECT_EQ(wrapper->GetEditorCaption(), SAlbumLanguageNamesCaption);
  // Nothing wrapped: no page, and storing writes only the inherited data.
  wrapper->SetWrapped(nullptr);
  EXPECT_EQ(wrapper->GetEditorFrameClassNames().find("TIPropertySheetWrapper"), std::string::npos);
  TMemoryStream stream;
  EXPECT_TRUE(wrapper->SaveToStream(stream, 0, 0));
}

TEST_F(AlbumLanguagePropertiesWrapperTest, JoinsAPropertyListFileWithTheNames) {
  TOwned<TAlbumLanguageProperties> names = MakeOwned<TAlbumLanguageProperties>();
  names->Names.SetValue("januaryshort", "Jän");
  TPropertiesList list;
  auto* wrapper = New<TAlbumLanguagePropertiesWrapper>();
  wrapper->SetWrapped(Ref<IProperty>(names.get()));
  list.Add(TAlbumLanguagePropertiesWrapper::StaticClass(), wrapper, true, {});
  TMemoryStream stream;
  {
    TZirpStreamWinTypes zirp(&stream, zmCreate);
    ASSERT_TRUE(list.SaveToZirpStream(zirp));
  }
  names->Names.Clear();
  stream.SetPosition(0);
  {
    TZirpStreamWinTypes zirp(&stream, zmRead);
    ASSERT_TRUE(list.LoadFromZirpStream(zirp));
  }
  EXPECT_EQ(names->Names.GetValue("januaryshort"), "Jän");
  list.RemoveKey(TAlbumLanguagePropertiesWrapper::StaticClass());
}

}  // namespace
}  // namespace ost
