// The clipboard as the engine sees it: named formats holding bytes. The desktop program puts the
// toolkit's clipboard behind it (slideshow/ui/QtClipboard.h: one MIME type per format); without
// one the process has a clipboard of its own in memory, so the engine and its tests run without a
// display.
//
// The formats the engine uses (ClipboardFormats.h): object lists as chunked streams, which any
// program may paste, and in-process references (objects, toolbox presets) tagged with the process
// that wrote them, which every other process refuses.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/HookId.h"
#include "platform/Interface.h"

namespace ost {

inline constexpr const char* kApplicationHandleFormat = "Application.Handle";
inline constexpr const char* kToolBoxPresetFormat = "ToolBoxPreset";
inline constexpr const char* kSlideShowObjectListFormat = "QVSSlideShowObjectList";
inline constexpr const char* kSlideShowObjectRefListFormat = "QVSSlideShowObjectRefList";
inline constexpr const char* kSlideShowPointerFormat = "SlideShowPointer";

using TClipboardItems = std::map<std::string, std::vector<std::uint8_t>>;

class IClipboard : public IInterface {
  OST_INTERFACE(IInterface, "{5C1E2B7A-8D43-4F0E-9A61-3B7D2C90E4F1}")
  virtual bool HasFormat(const std::string& format) = 0;
  // The bytes of Format; False when the clipboard does not hold it.
  virtual bool GetData(const std::string& format, std::vector<std::uint8_t>& data) = 0;
  // Replaces the whole contents by Items; False when the clipboard could not take them.
  virtual bool SetData(const TClipboardItems& items) = 0;
  virtual void Clear() = 0;
};

// The clipboard the engine uses: the one set, else the process's own in memory.
Ref<IClipboard> GetClipboard();
// Nil goes back to the process's own.
inline constexpr THookId kClipboardHook{"SetClipboard"};
void SetClipboard(const Ref<IClipboard>& clipboard);

// A clipboard in memory.
class TMemoryClipboard : public Implements<TInterfacedObject, IClipboard> {
  OST_CLASS(TMemoryClipboard, TInterfacedObject)

 public:
  bool HasFormat(const std::string& format) override { return items_.count(format) != 0; }
  bool GetData(const std::string& format, std::vector<std::uint8_t>& data) override;
  bool SetData(const TClipboardItems& items) override {
    items_ = items;
    return true;
  }
  void Clear() override { items_.clear(); }

 private:
  TClipboardItems items_;
};

}  // namespace ost
