/*
 * Stores the mask effect's settings and applies them. Apply resolves the stored mask name: package
 * names beginning with '|' pass through, and other names are looked up in the masks folder, with
 * the document folder as a search path. It then loads the mask through the bitmap cache and copies
 * its channel into the picture's alpha. The file-reference methods report and rename that single
 * name. Translate swaps the file and display name for the ones a translation section gives, and
 * keeps both the texts before and after so that a later call can go back to them.
 */
#include "imaging/effects/FXMask.h"

#include "framework/StringListImp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/PictureAccessTools.h"
#include "imaging/effects/BitmapFXData.h"
#include "imaging/effects/BitmapFXTools.h"
#include "persistence/FileAccessInt.h"

namespace ost {
namespace {

constexpr TGUID kMaskPluginKind{"{84C9CE55-3866-4B2B-ADB8-A082E2FDFC5C}"};

Ref<IStringList> ListOf(const std::string& name) {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  list->Add(name);
  return list;
}

}  // namespace

// Writes the inherited data first, then one sub-chunk; LoadData must read the three fields in this
// same order.
bool TFXMaskProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteString(FileName);
  stream.WriteString(Name);
  stream.WriteBoolean(Invert);
  scope.Close();
  return true;
}

bool TFXMaskProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  FileName = stream.ReadString();
  Name = stream.ReadString();
  Invert = stream.ReadBoolean();
  return true;
}

Ref<IGUIDList> TFXMaskProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kMaskPluginKind);
  return list;
}

void TFXMask::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix&) {
  const std::string& stored = Settings()->FileName;
  std::string maskFile = stored;
  // A name beginning with '|' is a package name and is used unchanged; any other name, the empty
  // one included, is looked up in the masks folder and kept as stored when it is not found there.
  if (stored.empty() || stored[0] != '|') {
    std::string found;
    if (FindEffectFile(stored, kMasksFolder, found)) maskFile = found;
  }
  TFileAccessOptionsV1 options;
  if (const std::string folder = GetDocumentFolder(); !folder.empty()) options.SearchPaths.push_back(folder);
  const Ref<IBitmap32> mask = LoadCachedBitmap32(maskFile, 0, 0, &options);
  // A mask that cannot be loaded leaves the picture untouched.
  if (!mask) return;
  // Quality 0 and 1 switch the mask to the linear resampler for stretching it to the picture;
  // higher values keep the mask's own.
  if (Quality < 2) mask->SetResamplerIndex(kResamplerLinear);
  CopyChannelToBitmap32(mask, bitmap, Settings()->Invert, nullptr, 3, 0);
}

std::string TFXMask::GetFileName() {
  std::string found;
  FindEffectFileOrEmpty(Settings()->FileName, kMasksFolder, found);
  return found;
}

Ref<IStringList> TFXMask::GetFileNames() { return ListOf(GetFileName()); }

void TFXMask::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // Matches either the stored name or the resolved one, so a rename given in either form reaches
  // the setting; both comparisons are exact.
  if (Settings()->FileName == oldName || GetFileName() == oldName) Settings()->FileName = newName;
}

Ref<IStringList> TFXMask::GetStoredFileNames() { return ListOf(Settings()->FileName); }

void TFXMask::Translate(TSimpleTranslation& translation) {
  TFXMaskProperty& settings = *Settings();
  // Texts still as the last translation left them go back to what they were before it; texts
  // changed since are the mask's own now.
  if (untranslated_ && TTexts{settings.FileName, settings.Name} == translated_) {
    settings.FileName = untranslated_->FileName;
    settings.Name = untranslated_->Name;
  }
  untranslated_ = TTexts{settings.FileName, settings.Name};
  // translated_ is set to the current texts before any early return, so when no file or section is
  // found, the next call sees the texts as unchanged and restores nothing older.
  translated_ = *untranslated_;
  std::string found;
  if (!FindEffectFile(settings.FileName, kMasksFolder, found)) return;
  const Ref<TPresetDescriptor> descriptor = Make<TPresetDescriptor>();
  descriptor->SetFullFileName(found);
  // Without a section for this preset's descriptor the texts stay as they are.
  if (!translation.LoadSection(descriptor->ToString(), true, true, true)) return;
  descriptor->SetFileNameInFolder(translation.Translate("File", descriptor->FileName));
  settings.FileName = descriptor->FileName;
  settings.Name = translation.Translate("Name", settings.Name);
  // Kept so that the next call can tell whether the texts were edited after this translation.
  translated_ = TTexts{settings.FileName, settings.Name};
}

}  // namespace ost
