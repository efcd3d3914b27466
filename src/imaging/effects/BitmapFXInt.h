// The interfaces of picture effects and effect trees. A picture in a slide show or on a calendar page
// carries a tree of effects (shadow, frame, mask, colour corrections ...); every effect is a tree item
// and a plug-in object, applied to an IBitmap32 together with a float matrix that carries the
// picture's pending transformation.
//
// Threads: no lock: a tree may be applied on a worker thread as long as nobody edits it meanwhile;
// applying changes only the effects' Quality and Resolution. Editing belongs to the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ErrorCounterInt.h"
#include "framework/FileReferencesInt.h"
#include "framework/SimpleTranslation.h"
#include "framework/StringListInt.h"
#include "framework/TreeInt.h"
#include "imaging/Bitmap32Int.h"
#include "persistence/PropertyInt.h"

namespace ost {

// Effects whose settings hold texts of a preset file (a preset's name, its file) translate them
// through the preset's section of a simple translation.
class ITranslatableFX : public IInterface {
  OST_INTERFACE(IInterface, "{03265B44-B7B0-4C7B-BFF0-8D8D38C1476D}")
  virtual void CollectTexts() = 0;
  virtual void Translate(TSimpleTranslation& translation) = 0;
};

// The file name of a document; '' while it is unsaved.
class IDocumentFileName : public IInterface {
  OST_INTERFACE(IInterface, "{5A90F2DA-8E7B-455B-854A-825170435201}")
  virtual std::string GetFileName() = 0;
};

class IItemEnabled : public IInterface {
  OST_INTERFACE(IInterface, "{1401621E-3066-4543-8ADA-D350EE672932}")
  virtual void SetEnabled(bool value) = 0;
  virtual bool GetEnabled() = 0;
};

class IBitmapFXPropertyHolder : public IInterface {
  OST_INTERFACE(IInterface, "{8F4BACD3-16F3-4F70-AC34-5CFF56F316AB}")
  virtual Ref<IProperty> GetProperty() = 0;
};

class IBitmapFXRender : public IInterface {
  OST_INTERFACE(IInterface, "{DC0498FE-462B-4CED-844C-B21A877CBE81}")
  // May replace Bitmap by a new one and change Matrix.
  virtual void Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) = 0;
  virtual float GetResolution() = 0;
  virtual void SetResolution(float value) = 0;
  virtual std::uint8_t GetQuality() = 0;
  virtual void SetQuality(std::uint8_t value) = 0;
};

// An effect whose children each work on their own copy of the picture, laid out together afterwards.
class IBitmapFXCollage : public IInterface {
  OST_INTERFACE(IInterface, "{8BD2F0BD-3980-4EF7-A4DA-F3C93F76E608}")
  // The untouched picture is the first part of the collage.
  virtual bool GetIncludeSource() = 0;
};

class IBitmapFXTree : public IInterface {
  OST_INTERFACE(IInterface, "{9F114229-B0C2-4BB9-AD7E-5EBB9B56ADBB}")
  virtual void SetTreeName(const std::string& name) = 0;
  virtual std::string GetTreeName() = 0;
  virtual void Clear() = 0;
  virtual Ref<IInterface> Clone() = 0;
};

class IBitmapFXTreeLoader : public IInterface {
  OST_INTERFACE(IInterface, "{18BF81D9-07C8-400B-9BBA-E115744239F8}")
  virtual bool LoadFromIStream(const Ref<IStream>& stream, const Ref<IErrorCounter>& errorCounter) = 0;
};

class IFileLoadSave : public IInterface {
  OST_INTERFACE(IInterface, "{21B7C454-7C60-451B-A003-53CF006678F6}")
  virtual bool LoadFromFile(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) = 0;
  virtual bool SaveToFile(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) = 0;
};

class IBitmapFXTreeExport : public IInterface {
  OST_INTERFACE(IInterface, "{E545FD37-43F3-400F-B84A-919182068C19}")
  // Saves with the file references made movable: files in the effect folders by their bare names,
  // others relative to FileName's folder.
  virtual bool SaveToFileRelative(const std::string& fileName, const Ref<IErrorCounter>& errorCounter) = 0;
};

class IFileKind : public IInterface {
  OST_INTERFACE(IInterface, "{A62B0123-63D6-483F-BB4C-E9B70D7D556F}")
  virtual std::string GetKindCaption() = 0;
  virtual Ref<IStringList> GetExtensions() = 0;
  virtual std::string GetExtension() = 0;
};

}  // namespace ost
