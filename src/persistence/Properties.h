// Settings objects: every settings class of the program derives from TProperties and writes and
// reads its fields through the chunked stream (calling the inherited operation first). From that it
// gets copying, defaults, storage in a stream, an interface stream or one binary registry value.
//
// A descendant may look at the stream's format type and version to read older layouts. Loads are
// all or nothing: the data are read into a copy, which is assigned to the object only when the read
// succeeded, so a value that fails to load leaves the object as it was.
//
// The editor frames that edit settings objects belong to the user interface; this module knows of
// them only their classes (looked up by name in the class registry) and their captions.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Plugins.h"
#include "persistence/PropertyInt.h"
#include "persistence/StreamInt.h"
#include "persistence/ZirpStreamImp.h"
#include "platform/Registry.h"

namespace ost {

// The metaclass that editor-frame classes answer, so that a settings object can ask a frame class
// for its caption. The user interface's frame base class derives its metaclass from this one.
class TPropertyEditorFrameClassInfo : public TClassInfo {
 public:
  using TClassInfo::TClassInfo;
  virtual std::string GetEditorCaption() const = 0;
};

// A list of editor-frame classes.
using TPropertyEditorFrameClassList = std::vector<TClass>;

class TProperties;

// A settings object in its owner's hand: letting go frees it, or leaves it to the references still
// held on it.
using TOwnedProperties = TOwned<TProperties>;

class TProperties : public TInterfacedPlugin {
  OST_CLASS(TProperties, TInterfacedPlugin)

 public:
  // The frame classes that edit this class: empty here.
  virtual TPropertyEditorFrameClassList GetEditorFrameClasses() const { return {}; }
  // Names of the frame classes, one a line ('' here).
  virtual std::string GetEditorFrameClassNames() const { return {}; }

  // True and nothing written or read here.
  virtual bool SaveToZirpStream(TZirpStream& stream);
  virtual bool LoadFromZirpStream(TZirpStream& stream);

  // Through a header-less chunked stream whose format type and version are the arguments.
  virtual bool SaveToStream(TStream& stream, std::int32_t formatType, std::int32_t formatVersion);
  // Loads into a copy and takes it over only when it loaded; any exception answers False.
  virtual bool LoadFromStream(TStream& stream, std::int32_t formatType, std::int32_t formatVersion);
  virtual bool SaveToIStream(const Ref<IStream>& stream, std::int32_t formatType, std::int32_t formatVersion);
  virtual bool LoadFromIStream(const Ref<IStream>& stream, std::int32_t formatType, std::int32_t formatVersion);

  // The whole header-less stream form as binary value ValueName of the registry's open key. Any
  // exception answers False.
  virtual bool SaveToRegistry(TRegistry& registry, const std::string& valueName, std::int32_t formatType,
                              std::int32_t formatVersion);
  // False when the value does not exist, is no binary value or fails to load; the object then keeps
  // what it held.
  virtual bool LoadFromRegistry(TRegistry& registry, const std::string& valueName, std::int32_t formatType,
                                std::int32_t formatVersion);
  // Opens (creating it) Key under Root and saves the value named after the class; False also when
  // the settings store could not be written.
  bool SaveToRegistryKey(HKEY root, const std::string& key, std::int32_t formatType, std::int32_t formatVersion);

  // Copies the stream form (format type 0, version 0) of a TProperties source; other sources and nil
  // are ignored. Only what this class's reader understands of the source's stream is taken over.
  void Assign(TPersistent* source) override;
  // A new object of the own class assigned from this one.
  virtual TOwnedProperties Clone();
  // Assigns from a new object of the own class, which holds the defaults.
  virtual void ResetToDefaults();

  // GetEditorFrameClasses, or, when that is empty, the registered classes named by
  // GetEditorFrameClassNames (unknown names skipped).
  virtual TPropertyEditorFrameClassList CreateEditorFrameClassList() const;
  // The first class of that list; nullptr when it is empty.
  virtual TClass GetDefaultEditorFrameClass() const;
  // The default frame class's caption; '' when there is none.
  virtual std::string GetEditorCaption() const;
  // The caption of a frame class; '' for classes that are no editor frames.
  virtual std::string GetEditorFrameCaption(TClass frameClass) const;

  // Runs Load on a copy of this object and takes the copy over when Load answered True. Exceptions
  // pass on; the object is unchanged then.
  bool LoadIntoCopy(const std::function<bool(TProperties& copy)>& load);

 protected:
  // Inherited frame names (one a line, possibly '') followed by Names, each on a line of its own;
  // lines are joined with CR LF.
  static std::string AppendEditorFrameNames(std::string inherited, std::initializer_list<std::string_view> names);
  // A new object of the own class made by its plug-in constructor; raises EAbstractError for a
  // class that cannot be made so.
  TOwnedProperties NewOfOwnClass() const;
  // The plain read: the stream's data straight into this object.
  bool ReadFromStream(TStream& stream, std::int32_t formatType, std::int32_t formatVersion);
};

}  // namespace ost
