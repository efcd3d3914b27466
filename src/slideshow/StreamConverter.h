// Stream converters: plug-ins that read records a document stream of another writer or layout holds
// (object records and property sets, by the class name they were stored under) into this program's
// objects. The readers ask the registry before they look a class name up themselves; the first
// converter that accepts the class name at the stream's format words reads the record. The program
// registers none of its own.
//
// Threads: the registry is filled at start-up and read by the thread that reads a document.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Plugins.h"
#include "persistence/ZirpStreamInt.h"

namespace ost {

class TSlideShowObject;
class TPropertiesList;
class TZirpStream;

class TSlideShowStreamConverter : public TPlugin {
  OST_CLASS(TSlideShowStreamConverter, TPlugin)

 public:
  // Whether it reads what was stored under ClassName in a stream of FormatType and FormatVersion into
  // objects written as TargetType and TargetVersion. False in the base.
  virtual bool Accepts(const std::string& className, std::int32_t formatType, std::int32_t formatVersion,
                       std::int32_t targetType, std::int32_t targetVersion);
  // Makes and reads the object whose record continues after its class name; nullptr when it cannot.
  // The caller owns the object.
  virtual TSlideShowObject* ReadObject(IZirpStream& stream, const std::string& className);
  // Reads the property set stored under ClassName (its data follows the name) into the document's
  // sets; False when it cannot.
  virtual bool ReadPropertySet(TZirpStream& stream, const std::string& className, TPropertiesList& sets);
};

// The registry of converter classes.
TPlugins& SlideShowStreamConverters();
void RegisterStreamConverterClass(TClass cls);
void UnregisterStreamConverterClass(TClass cls);

// A new instance of the first registered converter that accepts ClassName in Stream (at its format
// type and version) for this program's document format; nullptr when none does.
TOwned<TSlideShowStreamConverter> FindStreamConverter(IZirpStream& stream, const std::string& className);

}  // namespace ost
