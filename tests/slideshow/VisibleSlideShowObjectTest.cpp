/*
 * Tests visible slideshow objects through their public calls: the list of update rectangles,
 * reading and writing the stay-visible flag across format versions, the preview editor the object
 * keeps, the base property that compares and stores shared aspects, and the copying of a data
 * container's content. Each test builds fresh objects on the document-set fixture. The stream
 * tests read back through ReadObjectFromStream, which here is given the class name followed by the
 * object's body.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "slideshow/BaseSlideShowObjectProperty.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {
namespace {

using test::Fill;
using test::TTestPlayable;

class VisibleSlideShowObjectTest : public test::TDocumentSetTest {};

// Counts every CreatePreviewEditor call and returns null when WithEditor is false, so a test can
// tell whether GetPreviewEditor asks again or answers with the editor it already holds.
class TTestVisible : public TPreviewEditorSlideShowObject {
  OST_CLASS(TTestVisible, TPreviewEditorSlideShowObject)

 public:
  TVisualDesignHelperBase* CreatePreviewEditor() override {
    ++Created;
    return WithEditor ? New<TVisualDesignHelperBase>() : nullptr;
  }
  bool WithEditor = true;
  int Created = 0;
};

// The list stays null until the first rectangle. UnionUpdateRect then grows only rectangle 0 and
// leaves later ones in place: (10,10,20,20) joined with (5,15,12,30) gives (5,10,20,30).
TEST_F(VisibleSlideShowObjectTest, UnionUpdateRectWidensOnlyTheFirstRectangle) {
  TOwned<TVisibleSlideShowObject> obj = MakeOwned<TVisibleSlideShowObject>();
  EXPECT_EQ(obj->GetUpdateRects(), nullptr);
  obj->UnionUpdateRect(MakeRect(10, 10, 20, 20));
  ASSERT_EQ(obj->GetUpdateRects()->Count(), 1);
  obj->AddUpdateRect(MakeRect(0, 0, 1, 1));
  obj->AddUpdateRect(MakeRect(50, 50, 60, 60));
  obj->UnionUpdateRect(MakeRect(5, 15, 12, 30));
  EXPECT_EQ(obj->GetUpdateRects()->GetRect(0), MakeRect(5, 10, 20, 30));
  EXPECT_EQ(obj->GetUpdateRects()->GetRect(1), MakeRect(0, 0, 1, 1));
  EXPECT_EQ(obj->GetUpdateRects()->GetRect(2), MakeRect(50, 50, 60, 60));
  obj->ClearUpdateRects();
  EXPECT_EQ(obj->GetUpdateRects()->Count(), 0);
  EXPECT_EQ(obj->GetCapabilities(), 1u + 2 + 4 + 16);
}

TEST_F(VisibleSlideShowObjectTest, StayVisibleIsStoredFromVersion774On) {
  const std::string old =
      "1A000000 EFBBBF 5456697369626C65536C69646553686F774F626A656374"  // "TVisibleSlideShowObject"
      " 01"  // Enabled; no metadata and no GUID below version 776
      " E8030000 00000000 00000000 03000000 EFBBBF 00000000"
      " 05000000 00";  // stay visible: False
  // Pairs a format version with the flag expected and with whether the reader used up every byte.
  // At 773 the final flag byte is left unread and the flag keeps its default of true.
  struct TCase {
    std::int32_t version;
    bool stayVisible;
    bool consumed;
  };
  for (const TCase& c : {TCase{773, true, false}, TCase{774, false, true}}) {
    TMemoryStream m;
    Fill(m, old);
    TZirpStreamWinTypes z(&m, zmNoHeader);
    z.SetFormatVersion(c.version);
    TOwned<TSlideShowObject> obj(ReadObjectFromStream(z));
    ASSERT_TRUE(obj) << c.version;
    EXPECT_EQ(static_cast<TVisibleSlideShowObject*>(obj.get())->GetStayVisible(), c.stayVisible) << c.version;
    // Position equal to size shows that the reader took the trailing stay-visible byte.
    EXPECT_EQ(m.GetPosition() == m.GetSize(), c.consumed) << c.version;
  }
  // The current layout round-trips the flag.
  TOwned<TVisibleSlideShowObject> obj = MakeOwned<TVisibleSlideShowObject>();
  obj->SetStayVisible(false);
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    // Writer and reader use the same current version, so the flag is part of the layout that is
    // read back.
    z.SetFormatVersion(kSlideShowVersion);
    z.WriteString(obj->ClassName());
    ASSERT_TRUE(obj->WriteWithHeader(z));
  }
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatVersion(kSlideShowVersion);
  TOwned<TSlideShowObject> copy(ReadObjectFromStream(z));
  ASSERT_TRUE(copy);
  EXPECT_FALSE(static_cast<TVisibleSlideShowObject*>(copy.get())->GetStayVisible());
}

// With no editor, nothing is kept, so each request calls CreatePreviewEditor again and the count
// reaches 2. An object that gets an editor answers later requests with that same editor and
// creates it once.
TEST_F(VisibleSlideShowObjectTest, ThePreviewEditorIsMadeOnceAndAnsweredWhileItLives) {
  TOwned<TTestVisible> none = MakeOwned<TTestVisible>();
  none->WithEditor = false;
  EXPECT_FALSE(none->GetPreviewEditor());
  EXPECT_FALSE(none->GetPreviewEditor());
  EXPECT_EQ(none->Created, 2);

  TOwned<TTestVisible> obj = MakeOwned<TTestVisible>();
  Ref<IVisualDesignHelper> editor = obj->GetPreviewEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(obj->GetPreviewEditor().get(), editor.get());
  EXPECT_EQ(obj->Created, 1);
  EXPECT_TRUE(SameObject(Ref<IInterface>(editor->GetEditedObject()), Ref<IInterface>(static_cast<IVisible*>(obj.get()))));
  editor->SetRenderResult(true);
  // Reset clears the editor's render result.
  obj->Reset();
  EXPECT_FALSE(editor->GetRenderResult());
  editor = nullptr;
  // The test's own reference is dropped first; after ClosePreviewEditor, PreviewEditor() reports
  // null.
  obj->ClosePreviewEditor();
  EXPECT_EQ(obj->PreviewEditor(), nullptr);
  obj->GetPreviewEditor();  // freed with the object
}

// Compare judges only the aspects both objects have. The sound has no stay-visible aspect, so
// changing the picture's flag keeps them equal, while the other picture differs on it. Disabling
// the sound breaks equality, and a list with none of the aspects compares false.
TEST_F(VisibleSlideShowObjectTest, TheBasePropertyComparesTheAspectsBothObjectsHave) {
  TOwned<TVisibleSlideShowObject> picture = MakeOwned<TVisibleSlideShowObject>();
  TOwned<TTestPlayable> sound = MakeOwned<TTestPlayable>();
  TOwned<TVisibleSlideShowObject> other = MakeOwned<TVisibleSlideShowObject>();
  picture->SetDuration(3000);
  sound->SetDuration(3000);
  other->SetDuration(3000);
  Ref<IComparableProperty> property = picture->GetBaseProperty().As<IComparableProperty>();
  ASSERT_TRUE(property);
  EXPECT_TRUE(property->Compare(QueryAs<IInterface>(static_cast<IPlayable*>(sound.get()))));
  picture->SetStayVisible(false);
  EXPECT_TRUE(property->Compare(QueryAs<IInterface>(static_cast<IPlayable*>(sound.get()))));  // no stay-visible
  EXPECT_FALSE(property->Compare(QueryAs<IInterface>(static_cast<IVisible*>(other.get()))));
  sound->SetEnabled(false);
  EXPECT_FALSE(property->Compare(QueryAs<IInterface>(static_cast<IPlayable*>(sound.get()))));
  EXPECT_FALSE(property->Compare(Make<TInterfaceList>()));  // nothing shared

  // Its stored form carries the three aspects over to another object.
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    ASSERT_TRUE(picture->GetBaseProperty()->SaveToZirpStream(z));
  }
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  ASSERT_TRUE(other->GetBaseProperty()->LoadFromZirpStream(z));
  EXPECT_FALSE(other->GetStayVisible());
  EXPECT_EQ(other->GetStoredDuration(), 3000);
  EXPECT_TRUE(other->GetEnabled());
}

// Clone returns a new instance, so the test can tell a cloned copy from shared data.
class TCloneableData : public Implements<TInterfacedObject, ICloneable> {
  OST_CLASS(TCloneableData, TInterfacedObject)

 public:
  Ref<IInterface> Clone() override { return Make<TCloneableData>(); }
};

// Cloneable data reaches the copy as a different object. With a TInterfaceList as data, the copy
// ends up with no data at all.
TEST_F(VisibleSlideShowObjectTest, ADataContainerCopyNeverSharesItsData) {
  TOwned<TDataContainerSlideShowObject> source = MakeOwned<TDataContainerSlideShowObject>();
  const Ref<IInterface> cloneable = Make<TCloneableData>();
  source->SetData(cloneable);
  TOwned<TSlideShowObject> copy(source->Clone());
  Ref<IDataContainerObject> container = QueryAs<IDataContainerObject>(copy.get());
  ASSERT_TRUE(container->GetData());
  EXPECT_FALSE(SameObject(container->GetData(), cloneable));
  source->SetData(Make<TInterfaceList>());
  TOwned<TSlideShowObject> second(source->Clone());
  EXPECT_FALSE(QueryAs<IDataContainerObject>(second.get())->GetData());
}

}  // namespace
}  // namespace ost
