/*
 * Holds the base stream converter, which accepts nothing, and the process-wide registry of
 * converter classes. FindStreamConverter walks the registered classes in registration order and
 * makes one instance of each. It returns the first instance that accepts the class name at the
 * stream's format type and version for this program's format and version.
 */
#include "slideshow/StreamConverter.h"

#include "slideshow/SlideShowObjectImp.h"

namespace ost {

bool TSlideShowStreamConverter::Accepts(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  return false;
}

TSlideShowObject* TSlideShowStreamConverter::ReadObject(IZirpStream&, const std::string&) { return nullptr; }

bool TSlideShowStreamConverter::ReadPropertySet(TZirpStream&, const std::string&, TPropertiesList&) { return false; }

TPlugins& SlideShowStreamConverters() {
  // Made on the first call; a function-local static is initialised only once, so every later call
  // returns the same registry.
  static TPlugins* converters = New<TPlugins>();
  return *converters;
}

void RegisterStreamConverterClass(TClass cls) {
  // A null class, or one not derived from TSlideShowStreamConverter, is skipped without an error.
  if (cls && cls->InheritsFrom(TSlideShowStreamConverter::StaticClass())) SlideShowStreamConverters().RegisterPlugin(cls);
}

void UnregisterStreamConverterClass(TClass cls) { SlideShowStreamConverters().UnregisterPlugin(cls); }

TOwned<TSlideShowStreamConverter> FindStreamConverter(IZirpStream& stream, const std::string& className) {
  TPlugins& converters = SlideShowStreamConverters();
  for (int i = 0; i < converters.GetCount(); ++i) {
    // Each candidate is a fresh instance, so converters keep no state from one record to the next.
    TOwned<TSlideShowStreamConverter> converter =
        CreateOwnedAs<TSlideShowStreamConverter>(converters.GetItem(i)->PluginClass());
    if (converter && converter->Accepts(className, stream.GetFormatType(), stream.GetFormatVersion(), kSlideShowFormat,
                                        kSlideShowVersion))
      return converter;
  }
  return nullptr;
}

}  // namespace ost
