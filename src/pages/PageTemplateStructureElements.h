// The kinds of structure nodes and the plug-ins they hold: page nodes place a template, event nodes
// hold nodes that run when a condition fires, jump nodes move the position in the picture list, jump
// marks name a position, and loop nodes repeat their children until a condition fires. Conditions
// (TStructureEvent) and jumps (TStructureJump) are plug-ins kept in the node's settings.
//
// Stored settings, after the inherited (empty) data, inside the node's data sub-chunk:
//   page       PageTemplateID, 4 bytes
//   event      the condition's class name (string, '' for none); with a condition one sub-chunk
//              holding the condition's own data (itself one sub-chunk with its settings)
//   jump       as event, with the jump plug-in
//   jump mark  MarkName (string)
//   loop       one sub-chunk holding the condition as an event stores it; then Mode (one byte), read
//              only while the node's data goes on (0 otherwise)
// A plug-in of a class that is unknown, or of a class of the wrong kind, is skipped with its data; the
// node then holds none and its load answers False.
//
// Objects of the picture list, the object tree and the renderer are passed as interfaces: the nodes
// hand them on and compare them, nothing more.
//
// Threads: no lock; nodes are used by the thread that walks their structure.
#pragma once

#include <cstdint>
#include <string>

#include "framework/TreeInt.h"
#include "pages/PageTemplateStructure.h"
#include "platform/InterfaceList.h"

namespace ost {

class TPageTemplate;

// ---- Jump marks

// A named position in the object tree.
class IJumpMarkInfo : public IInterface {
  OST_INTERFACE(IInterface, "{3C5E2B71-8D4A-4F19-A6E2-5B0C7D91E438}")
  virtual Ref<IInterface> GetObject() = 0;
  virtual void SetObject(const Ref<IInterface>& object) = 0;
  virtual bool GetValid() = 0;
  virtual void SetValid(bool value) = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
};

class TJumpMarkInfo : public Implements<TInterfacedObject, IJumpMarkInfo> {
  OST_CLASS(TJumpMarkInfo, TInterfacedObject)

 public:
  Ref<IInterface> GetObject() override { return object_; }
  void SetObject(const Ref<IInterface>& object) override { object_ = object; }
  bool GetValid() override { return valid_; }
  void SetValid(bool value) override { valid_ = value; }
  std::string GetName() override { return name_; }
  void SetName(const std::string& name) override { name_ = name; }

 private:
  Ref<IInterface> object_;
  bool valid_ = false;
  std::string name_;
};

// The first mark of List (of IJumpMarkInfo) whose name equals Name, both upper-cased; nullptr when
// none (or List is nil).
bool FindJumpMark(const Ref<IInterfaceList>& list, const std::string& name, Ref<IJumpMarkInfo>& mark);
// Removes the first such mark; True when one was removed.
bool DeleteJumpMark(const Ref<IInterfaceList>& list, const std::string& name);

// ---- Conditions and jumps

class TStructureEventProperties : public TProperties {
  OST_CLASS(TStructureEventProperties, TProperties)
};

// A condition held by event and loop nodes, with a settings object of its kind's class.
class TStructureEvent : public Implements<TInterfacedPlugin, ITZirpStreamable> {
  OST_CLASS(TStructureEvent, TInterfacedPlugin)

 public:
  void AfterConstruction() override;

  virtual TClass GetPropertiesClass() const { return TStructureEventProperties::StaticClass(); }
  // Whether the condition fires for the walk's position; ObjectValid is the walk's flag for the
  // current object, which a condition may change. False here.
  virtual bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>& loopStartObject,
                           std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>& jumpMarks,
                           const Ref<IInterface>& renderer);
  // Takes over Source's settings through their stored form.
  virtual void AssignFrom(TStructureEvent& source);
  // One sub-chunk with the settings data; exceptions and foreign streams give False.
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;

  TProperties* Properties() const { return properties_.get(); }

 private:
  TOwnedProperties properties_;
};

class TStructureJumpProperties : public TProperties {
  OST_CLASS(TStructureJumpProperties, TProperties)
};

// A jump held by jump nodes, with a settings object of its kind's class.
class TStructureJump : public Implements<TInterfacedPlugin, ITZirpStreamable> {
  OST_CLASS(TStructureJump, TInterfacedPlugin)

 public:
  void AfterConstruction() override;

  virtual TClass GetPropertiesClass() const { return TStructureJumpProperties::StaticClass(); }
  // Where the walk goes on: NewObject arrives as the current object; unchanged here.
  virtual void Jump(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject, Ref<IInterface>& newObject,
                    const Ref<IInterfaceList>& jumpMarks);
  virtual void AssignFrom(TStructureJump& source);
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;
  // The class caption here.
  virtual void GetInstanceCaption(std::string& caption);

  TProperties* Properties() const { return properties_.get(); }

 private:
  TOwnedProperties properties_;
};

// Fires once the walk has run past the last object of the whole list.
class TStructureEventOnListEnd : public TStructureEvent {
  OST_CLASS(TStructureEventOnListEnd, TStructureEvent)

 public:
  static std::string GetCaption() { return "Listenende"; }
  static std::string GetDescription() {
    return "Wird ausgelöst, wenn das aktuelle Objekt das letzte in der gesamten Liste ist.";
  }
  // Clears ObjectValid; True when there is no current object and this is not the walk's first step.
  bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>& loopStartObject,
                   std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>& jumpMarks,
                   const Ref<IInterface>& renderer) override;
};

// Back to the first object of the whole list (nil for an empty tree).
class TStructureJumpToListBegin : public TStructureJump {
  OST_CLASS(TStructureJumpToListBegin, TStructureJump)

 public:
  static std::string GetCaption() { return "Listenanfang"; }
  static std::string GetDescription() { return "Springt an den Anfang der gesamten Liste zurück"; }
  void Jump(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject, Ref<IInterface>& newObject,
            const Ref<IInterfaceList>& jumpMarks) override;
};

class TStructureJumpToJumpMarkProperties : public TStructureJumpProperties {
  OST_CLASS(TStructureJumpToJumpMarkProperties, TStructureJumpProperties)

 public:
  std::string GetEditorFrameClassNames() const override {
    return "TStructureElementJumpToJumpMarkPropertiesEditorFrame";
  }
  // MarkName as a string after the inherited data.
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  std::string MarkName;
};

// To the object of the jump mark named in the settings; a name that no mark has leaves the object.
class TStructureJumpToJumpMark : public TStructureJump {
  OST_CLASS(TStructureJumpToJumpMark, TStructureJump)

 public:
  static std::string GetCaption() { return "Sprungmarke"; }
  static std::string GetDescription() { return "Springt zu einer Sprungmarke"; }
  TClass GetPropertiesClass() const override { return TStructureJumpToJumpMarkProperties::StaticClass(); }
  void Jump(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject, Ref<IInterface>& newObject,
            const Ref<IInterfaceList>& jumpMarks) override;
  // "Sprungmarke: " + the mark name when one is set.
  void GetInstanceCaption(std::string& caption) override;

  TStructureJumpToJumpMarkProperties& Settings() const {
    return static_cast<TStructureJumpToJumpMarkProperties&>(*Properties());
  }
};

// ---- Node interfaces

class IStructureElementPage : public IInterface {
  OST_INTERFACE(IInterface, "{9A1F4C62-0B7E-4D35-8C21-6E4F2A9D7B10}")
  // Stores the template's ID, 0 for nil.
  virtual void SetPageTemplate(TPageTemplate* page) = 0;
  // The template with the stored ID in the owning project's page list; nil when the node belongs to
  // no project or no page has that ID.
  virtual TPageTemplate* GetPageTemplate() = 0;
  virtual void SetPageTemplateID(std::int32_t id) = 0;
  virtual std::int32_t GetPageTemplateID() = 0;
};

class IStructureElementEvent : public IInterface {
  OST_INTERFACE(IInterface, "{B73D05E8-6C21-4A9F-9E14-2D8C5F3A6B91}")
  // Asks the condition; False without one.
  virtual bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>& loopStartObject,
                           std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>& jumpMarks,
                           const Ref<IInterface>& renderer) = 0;
};

class IStructureElementJump : public IInterface {
  OST_INTERFACE(IInterface, "{4E8A2D17-F359-4B6C-A0D2-7C19E5B4F826}")
  // NewObject := CurrentObject, then the jump plug-in may move it.
  virtual void Jump(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject, Ref<IInterface>& newObject,
                    const Ref<IInterfaceList>& jumpMarks) = 0;
};

class IStructureElementJumpMark : public IInterface {
  OST_INTERFACE(IInterface, "{D62C91A4-3E7B-4F08-B5A1-8F40C2E6D95B}")
  // With a mark name: the current object, valid, the name; without: nil, not valid, ''.
  virtual void FillMarkInfo(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject,
                            const Ref<IJumpMarkInfo>& markInfo) = 0;
};

class IStructureElementLoop : public IInterface {
  OST_INTERFACE(IInterface, "{71F3B8D2-5A4C-4E9B-8D06-E2A5C7914F3D}")
  // As the event node's, but True when the loop has no condition.
  virtual bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>& loopStartObject,
                           std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>& jumpMarks,
                           const Ref<IInterface>& renderer) = 0;
  // Mode 0 and 2.
  virtual bool StopsOnTrigger() = 0;
  // Mode 1 and 2.
  virtual bool CountsOnTrigger() = 0;
};

// ---- Node settings

class TStructureElementPageProperties : public TPageTemplateStructureElementProperties {
  OST_CLASS(TStructureElementPageProperties, TPageTemplateStructureElementProperties)

 public:
  std::string GetEditorFrameClassNames() const override { return "TStructureElementPagePropertiesEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  std::int32_t PageTemplateID = 0;
};

class TPageTemplateStructureElementEventProperties : public TPageTemplateStructureElementProperties {
  OST_CLASS(TPageTemplateStructureElementEventProperties, TPageTemplateStructureElementProperties)

 public:
  std::string GetEditorFrameClassNames() const override {
    return "TStructureElementEventPropertiesEditorFrame";
  }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Owned; may be nil.
  TOwned<TStructureEvent> Event;
};

class TStructureElementJumpProperties : public TPageTemplateStructureElementProperties {
  OST_CLASS(TStructureElementJumpProperties, TPageTemplateStructureElementProperties)

 public:
  std::string GetEditorFrameClassNames() const override { return "TStructureElementJumpPropertiesEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Owned; may be nil.
  TOwned<TStructureJump> Jump;
};

class TStructureElementJumpMarkProperties : public TPageTemplateStructureElementProperties {
  OST_CLASS(TStructureElementJumpMarkProperties, TPageTemplateStructureElementProperties)

 public:
  std::string GetEditorFrameClassNames() const override {
    return "TStructureElementJumpMarkPropertyEditorFrame";
  }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  std::string MarkName;
};

class TStructureElementLoopProperties : public TPageTemplateStructureElementProperties {
  OST_CLASS(TStructureElementLoopProperties, TPageTemplateStructureElementProperties)

 public:
  std::string GetEditorFrameClassNames() const override { return "TStructureElementLoopPropertiesEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Owned; may be nil.
  TOwned<TStructureEvent> Event;
  // 0 stop when the condition fires, 1 count, 2 count and stop, 3 the condition has no effect.
  std::uint8_t Mode = 0;
};

// The slide-show variants differ only in their editor frames.
class TSlideShowStructureElementEventProperties : public TPageTemplateStructureElementEventProperties {
  OST_CLASS(TSlideShowStructureElementEventProperties, TPageTemplateStructureElementEventProperties)

 public:
  std::string GetEditorFrameClassNames() const override {
    return "TSlideShowStructureElementEventPropertiesEditorFrame";
  }
};

class TSlideShowStructureElementJumpProperties : public TStructureElementJumpProperties {
  OST_CLASS(TSlideShowStructureElementJumpProperties, TStructureElementJumpProperties)

 public:
  std::string GetEditorFrameClassNames() const override {
    return "TSlideShowStructureElementJumpPropertyEditorFrame";
  }
};

class TSlideShowStructureElementLoopProperties : public TStructureElementLoopProperties {
  OST_CLASS(TSlideShowStructureElementLoopProperties, TStructureElementLoopProperties)

 public:
  std::string GetEditorFrameClassNames() const override {
    return "TSlideShowStructureElementLoopPropertyEditorFrame";
  }
};

// ---- Nodes

class TPageTemplateStructureElementPage : public Implements<TPageTemplateStructureElement, IStructureElementPage> {
  OST_CLASS(TPageTemplateStructureElementPage, TPageTemplateStructureElement)

 public:
  static std::string GetCaption() { return "Seite"; }
  TClass GetPropertiesClass() const override { return TStructureElementPageProperties::StaticClass(); }
  void SetPageTemplate(TPageTemplate* page) override;
  TPageTemplate* GetPageTemplate() override;
  void SetPageTemplateID(std::int32_t id) override { Settings().PageTemplateID = id; }
  std::int32_t GetPageTemplateID() override { return Settings().PageTemplateID; }
  // "Seite: " + the template's caption when the template exists.
  void GetInstanceCaption(std::string& caption) override;

  TStructureElementPageProperties& Settings() const {
    return static_cast<TStructureElementPageProperties&>(*Properties());
  }
};

class TPageTemplateStructureElementEvent
    : public Implements<TPageTemplateStructureElement, IStructureElementEvent> {
  OST_CLASS(TPageTemplateStructureElementEvent, TPageTemplateStructureElement)

 public:
  static std::string GetCaption() { return "Ereignis"; }
  TClass GetPropertiesClass() const override {
    return TPageTemplateStructureElementEventProperties::StaticClass();
  }
  bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>& loopStartObject,
                   std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>& jumpMarks,
                   const Ref<IInterface>& renderer) override;
  // "Ereignis: " + the condition's caption when there is one.
  void GetInstanceCaption(std::string& caption) override;

  TPageTemplateStructureElementEventProperties& Settings() const {
    return static_cast<TPageTemplateStructureElementEventProperties&>(*Properties());
  }
};

class TPageTemplateStructureElementJump : public Implements<TPageTemplateStructureElement, IStructureElementJump> {
  OST_CLASS(TPageTemplateStructureElementJump, TPageTemplateStructureElement)

 public:
  static std::string GetCaption() { return "Sprung"; }
  TClass GetPropertiesClass() const override { return TStructureElementJumpProperties::StaticClass(); }
  void Jump(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject, Ref<IInterface>& newObject,
            const Ref<IInterfaceList>& jumpMarks) override;
  // "Sprung" and the jump's instance caption in double quotes when there is a jump.
  void GetInstanceCaption(std::string& caption) override;

  TStructureElementJumpProperties& Settings() const {
    return static_cast<TStructureElementJumpProperties&>(*Properties());
  }
};

class TPageTemplateStructureElementJumpMark
    : public Implements<TPageTemplateStructureElement, IStructureElementJumpMark> {
  OST_CLASS(TPageTemplateStructureElementJumpMark, TPageTemplateStructureElement)

 public:
  static std::string GetCaption() { return "Sprungmarke"; }
  TClass GetPropertiesClass() const override { return TStructureElementJumpMarkProperties::StaticClass(); }
  void FillMarkInfo(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject,
                    const Ref<IJumpMarkInfo>& markInfo) override;
  // "Sprungmarke" and the mark name in double quotes when it is set.
  void GetInstanceCaption(std::string& caption) override;

  TStructureElementJumpMarkProperties& Settings() const {
    return static_cast<TStructureElementJumpMarkProperties&>(*Properties());
  }
};

class TPageTemplateStructureElementLoop : public Implements<TPageTemplateStructureElement, IStructureElementLoop> {
  OST_CLASS(TPageTemplateStructureElementLoop, TPageTemplateStructureElement)

 public:
  static std::string GetCaption() { return "Wiederhole"; }
  TClass GetPropertiesClass() const override { return TStructureElementLoopProperties::StaticClass(); }
  bool IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>& loopStartObject,
                   std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>& jumpMarks,
                   const Ref<IInterface>& renderer) override;
  bool StopsOnTrigger() override;
  bool CountsOnTrigger() override;
  // "Wiederhole bis <condition>  " (two blanks at the end) with a condition, else "Wiederhole".
  void GetInstanceCaption(std::string& caption) override;

  TStructureElementLoopProperties& Settings() const {
    return static_cast<TStructureElementLoopProperties&>(*Properties());
  }
};

class TPageTemplateSlideShowStructureElementEvent : public TPageTemplateStructureElementEvent {
  OST_CLASS(TPageTemplateSlideShowStructureElementEvent, TPageTemplateStructureElementEvent)

 public:
  TClass GetPropertiesClass() const override { return TSlideShowStructureElementEventProperties::StaticClass(); }
};

class TSlideShowPageTemplateStructureElementJump : public TPageTemplateStructureElementJump {
  OST_CLASS(TSlideShowPageTemplateStructureElementJump, TPageTemplateStructureElementJump)

 public:
  TClass GetPropertiesClass() const override { return TSlideShowStructureElementJumpProperties::StaticClass(); }
};

class TSlideShowPageTemplateStructureElementLoop : public TPageTemplateStructureElementLoop {
  OST_CLASS(TSlideShowPageTemplateStructureElementLoop, TPageTemplateStructureElementLoop)

 public:
  TClass GetPropertiesClass() const override { return TSlideShowStructureElementLoopProperties::StaticClass(); }
};

// Start-up: enters the node classes and the list-end condition in the class registry, and queues
// the registration of the two jump plug-ins (list begin, then jump mark) as object plug-ins in the
// after-initialization queue.
void InitStructureElementsModule();
// End: removes and frees the two jump plug-ins and takes the classes out of the class registry again.
void FinalizeStructureElementsModule();

}  // namespace ost
