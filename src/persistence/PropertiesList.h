// The program property list: the settings objects of the whole program, grouped under category
// captions, stored together in the settings store (one binary value per class) or in one
// chunked-stream file.
//
// Settings store: under the caller's key, one binary value per object, named by its class name,
// holding the object's header-less stream form (the format type and version are not stored). The
// shell loads the key of the machine and then the user's key, so the user's values win.
//
// Settings file: a chunked-stream file of format type 1287 and version 256 with one top-level chunk
// per object in list order: "CHNK", identifier 257, size including the 12-byte header; the class
// name as a string value; one sub-chunk without identifier holding what the object writes.
#pragma once

#include <string>
#include <string_view>

#include "persistence/Properties.h"

namespace ost {

inline constexpr std::int32_t kPropertiesFileFormatType = 1287;    // 0x0507
inline constexpr std::int32_t kPropertiesFileFormatVersion = 256;  // 0x0100
inline constexpr std::int32_t kPropertiesChunkID = 257;

// A stored settings object of a class the list does not hold, as a reader collecting skipped parts
// hears of it.
inline constexpr const char* SSettingsClassSkipped = "unbekannte Einstellungsklasse \"%s\" wurde übersprungen";

class TPropertiesListItem : public TObject {
  OST_CLASS(TPropertiesListItem, TObject)

 public:
  // With OwnsProperties the item owns the object: it lets go of it when it is freed.
  TPropertiesListItem(TClass key, TProperties* properties, std::string category, bool ownsProperties)
      : Key(key),
        Properties(properties),
        Category(std::move(category)),
        OwnsProperties(ownsProperties),
        owned_(ownsProperties ? properties : nullptr) {}

  // The class the object is listed under (usually its own class).
  TClass Key;
  TProperties* Properties;
  // Caption of the object's group in settings editors.
  std::string Category;
  const bool OwnsProperties;

 private:
  TOwnedProperties owned_;
};

class TPropertiesList : public TPlugin {
  OST_CLASS(TPropertiesList, TPlugin)

 public:
  TPropertiesList() = default;
  ~TPropertiesList() override;

  // The first item listed under exactly Key; nullptr when none.
  virtual TPropertiesListItem* FindItem(TClass key) const;
  // The first item whose object's class name is ClassName (without regard to case).
  virtual TPropertiesListItem* FindItemByClassName(std::string_view className) const;
  virtual TProperties* FindProperties(TClass key) const;
  virtual TProperties* FindPropertiesByClassName(std::string_view className) const;
  // A new list of every object that answers Iid, in list order.
  virtual Ref<IInterfaceList> GetSupportingInterfaces(const TGUID& iid) const;

  // Makes an object of PropertiesClass with its plug-in constructor and lists it; nullptr (and
  // nothing listed) when the class is no settings class.
  virtual TProperties* AddClass(TClass key, TClass propertiesClass, bool ownsProperties, const std::string& category);
  virtual int Add(TClass key, TProperties* properties, bool ownsProperties, const std::string& category);
  // RemoveKey with the object's class.
  virtual void Remove(TProperties* properties);
  // Deletes the item of FindItem, freeing its object when owned.
  virtual void RemoveKey(TClass key);
  virtual void SetCategory(TClass key, const std::string& category);
  virtual void SetCategoryByClassName(std::string_view className, const std::string& category);
  virtual void ResetToDefaults();
  // With ClearA and ClearB the list is emptied first. Each object of Source is assigned to this
  // list's object of the same class, or to a new owned one listed with Source's key and category.
  virtual void AssignList(const TPropertiesList& source, bool clearA, bool clearB);

  // Saves every object as a value of Key under Root (created when missing). False when the key
  // cannot be opened, the settings store cannot be written or an object fails to save (its old
  // value stays; the others are saved).
  virtual bool SaveToRegistry(const std::string& key, std::int32_t formatType, std::int32_t formatVersion,
                              HKEY root);
  // Loads every value of Key under Root that names a listed class; other values are ignored, and a
  // value that fails to load leaves its object as it was. False, with nothing changed, when the key
  // does not exist or the store cannot be read.
  virtual bool LoadFromRegistry(const std::string& key, std::int32_t formatType, std::int32_t formatVersion,
                                HKEY root);
  // One top-level chunk per object; the AND of the objects' results (an exception in one object
  // makes its result False and goes no further).
  virtual bool SaveToZirpStream(TZirpStream& stream);
  // Reads as many top-level chunks as the stream's header counts. Chunks of other identifiers and
  // of classes not listed are skipped, the latter reported as skipped parts; an object whose data fail to load keeps what it held and
  // makes the result False. A damaged chunk header raises the chunked stream's error.
  virtual bool LoadFromZirpStream(TZirpStream& stream);
  // Opens the settings file for reading; a FormatType or FormatVersion that is not 0 replaces the
  // file's, so that the objects read the layout the caller names. Any exception answers False.
  virtual bool LoadFromFile(const std::string& fileName, std::int32_t formatType, std::int32_t formatVersion);
  // Writes the settings file (format type 1287, version 256) beside the old one and puts it in its
  // place only when every object was written; otherwise the old file stays and the answer is False.
  virtual bool SaveToFile(const std::string& fileName);
  // Why the last SaveToFile failed, where the system said it ("No space left on device"); else empty.
  std::string SaveError;

  int GetCount() const { return items_.GetCount(); }
  TPropertiesListItem* GetItem(int index) const { return static_cast<TPropertiesListItem*>(items_.GetItem(index)); }
  TProperties* GetProperties(int index) const { return GetItem(index)->Properties; }
  void Clear() { items_.Clear(); }

 private:
  TObjectList items_{true};
};

// The program property list, one per process.
class TProgramProperties : public TPropertiesList {
  OST_CLASS(TProgramProperties, TPropertiesList)
};

// The module's start-up: makes the program property list and adds it to the object plug-ins (which
// must be registered). The final routine takes it out again and frees it.
void InitProgramPropertiesModule();
void FinalizeProgramPropertiesModule();
// The program property list found among the object plug-ins; nullptr when there is none.
TPropertiesList* GetProgramProperties();

// The category of the basic settings.
inline constexpr const char* SBasicSettingsCategory = "Grundeinstellungen";

}  // namespace ost
