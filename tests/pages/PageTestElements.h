// A small element class of the tests: a text and bounds in its settings, stored by class name.
#pragma once

#include <string>

#include "pages/ElementBoundsInt.h"
#include "pages/PageElement.h"
#include "persistence/PluginStreaming.h"

namespace ost::test {

// Element settings that are saved in one sub-chunk: the text, then the four bounds as doubles.
class TTestElementProperties : public TPageElementProperties {
  OST_CLASS(TTestElementProperties, TPageElementProperties)

 public:
  std::string Text;
  TDoubleRect Bounds;

  // The order is Text, then Left, Top, Right, Bottom. LoadFromZirpStream reads in the same order,
  // so a change here needs the same change there.
  bool SaveToZirpStream(TZirpStream& stream) override {
    // The scope frames the written values as a sub-chunk; Close ends that sub-chunk before true is
    // returned.
    TWriteSubChunkScope chunk(stream);
    stream.WriteString(Text);
    for (double v : {Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom}) stream.WriteDouble(v);
    chunk.Close();
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    TReadSubChunkScope chunk(stream);
    Text = stream.ReadString();
    for (double* v : {&Bounds.Left, &Bounds.Top, &Bounds.Right, &Bounds.Bottom}) *v = stream.ReadDouble();
    return true;
  }
};

// An element whose bounds live in its properties object: GetBounds and SetBounds read and write
// Settings().Bounds. It renders nothing.
class TTestElement : public Implements<TPageElement, IElementBounds> {
  OST_CLASS(TTestElement, TPageElement)

 public:
  TClass GetPropertiesClass() const override { return TTestElementProperties::StaticClass(); }
  // The cast relies on GetPropertiesClass, which makes Properties() a TTestElementProperties.
  TTestElementProperties& Settings() const { return *static_cast<TTestElementProperties*>(Properties()); }
  TDoubleRect GetBounds() override { return Settings().Bounds; }
  void SetBounds(const TDoubleRect& rect) override { Settings().Bounds = rect; }
  bool RenderTo(const Ref<IInterface>&, const TRect&) override { return false; }
  bool RenderTo(TBitmap32&, const TRect&) override { return false; }
  bool IsRenderable() override { return false; }
  // Exports exactly one line, "Text=" followed by the settings' text.
  void ExportTexts(TStringList& list) override { list.Add("Text=" + Settings().Text); }
  // With FailSave set, saving fails without calling the base save, so tests can drive the failure
  // path.
  bool SaveToZirpStream(TZirpStream& stream) override { return !FailSave && TPageElement::SaveToZirpStream(stream); }
  bool FailSave = false;
};

// The test element classes in the class registry for the life of the object.
struct TRegisteredTestElements {
  // Registering the class lets the class-name loading create test elements; the destructor removes
  // it again.
  TRegisteredTestElements() { RegisterClass(TTestElement::StaticClass()); }
  ~TRegisteredTestElements() { UnRegisterClass(TTestElement::StaticClass()); }
};

// Creates an element with the given text and bounds, where the default is a 0.1 by 0.1 square at
// the origin, adds it to the list and returns it.
inline TTestElement* AddTestElement(TPageElementList& list, const std::string& text, TDoubleRect bounds = {0, 0, 0.1, 0.1}) {
  auto* element = New<TTestElement>();
  element->Settings().Text = text;
  element->Settings().Bounds = bounds;
  list.Add(element);
  return element;
}

}  // namespace ost::test
