// Helpers every page element and template uses: the expansion of "%name%" placeholders in texts, the
// building of variable contexts, the lookup of picture and effect files named in a template, and the
// choice of resampler for a scaled picture.
//
// File lookup: a template names its files as they lay on the machine that made it. The search runs
// through the folder of the project file, an optional extra folder, then the presets folders of the
// product (program folder and system data folders) and of the user (GetTemplateSearchFolders
// below). A stored name is only ever looked for inside those folders: a name
// with ".." parts or an absolute name (a foreign machine's "C:\..." as much as a local "/...") is
// searched by its bare file name.
//
// Threads: the variable list is not thread-safe (framework/VariableInt.h); expand texts from one
// thread at a time. The folder helpers read the environment afresh on every call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "framework/StringListInt.h"
#include "framework/VariableInt.h"
#include "platform/Geometry.h"
#include "platform/InterfaceList.h"

namespace ost {

// The product's internal name, language-independent; names the product's presets sub-folder.
inline constexpr const char* kProductInternalName = "Ostrevan";
inline constexpr const char* kTemplateImagesFolderName = "Images/";
inline constexpr const char* kTemplateEffectsFolderName = "Effects/";
inline constexpr const char* kTemplateBorderFolderName = "Border/";
inline constexpr const char* kTemplateBackgroundFolderName = "Background/";

// CR LF written as "#13#10" in exported texts, and back.
std::string EscapeLineBreaks(std::string_view text);
std::string UnescapeLineBreaks(std::string_view text);

// A new interface list with the non-nil items in their order.
void CreateInterfaceList(std::initializer_list<Ref<IInterface>> items, Ref<IInterfaceList>& list);

// Text with every "%name%" whose name a variable of Variables answers to in Context replaced by the
// variable's value; names match without regard to case. "%%" yields one "%". A placeholder that no
// variable can give a value for stays as it is. A value's own "%" signs stay literal: a value never
// makes new placeholders in the text around it. With Recursive, placeholders inside a value are
// expanded too, each name at most once per expansion, so self-referring variables end. A nil
// Variables gives Text unchanged.
void ReplaceVariables(const Ref<IVariableList>& variables, const std::string& text, const Ref<IInterfaceList>& context,
                      bool recursive, std::string& result);
// The expansion itself; Expanding holds the names whose values are being expanded (created when
// needed; nil to start).
void ReplaceVariablesGuarded(const Ref<IVariableList>& variables, const std::string& text,
                             const Ref<IInterfaceList>& context, bool recursive, Ref<IStringList>& expanding,
                             std::string& result);
// ReplaceVariables, recursive, with the program-wide variable list of the interface factory; Result is
// empty when no such list is registered.
void ReplaceGlobalVariables(const std::string& text, const Ref<IInterfaceList>& context, std::string& result);

// The presets folders, each with a trailing "/". The product's folder exists in the program folder
// ("<program>/Presets/Ostrevan/") and in each system data folder ("<data dir>/Norvik/Ostrevan3/Presets/
// Ostrevan/"); only those that exist are listed, the program folder's first (an empty list when none
// exists). The user's is the user data folder + "Presets/", made when Create and missing.
std::string GetProgramPresetsFolder();
std::vector<std::string> GetProductPresetsFolders();
std::string GetUserPresetsFolder(bool create);

// The folders searched for a file named in a template, in order: the folder of ProjectFileName (when it
// has one); ExtraFolder (when not empty); per product presets folder P: P + "Images/Effects/",
// P + "Images/Border/", P + "Images/Background/", P; the user presets folder (made when missing);
// per P: P + "Effects/"; the user presets folder + "Effects/". Each with a trailing "/".
std::vector<std::string> GetTemplateSearchFolders(const std::string& projectFileName, const std::string& extraFolder);

// The full name of the first existing file for FileName in the template search folders: per folder,
// the stored name (with "\" read as "/") below it, then its bare file name. A name holding "|" names
// an entry of the program's package and is returned unchanged. An absolute name or one with ".."
// parts is looked for by its bare name only. '' when nothing is found or the name is empty or holds
// a NUL.
void ResolveTemplateFileName(const std::string& fileName, const std::string& projectFileName,
                             const std::string& extraFolder, std::string& result);
void ResolveTemplateFileName(const std::string& fileName, const std::string& projectFileName, std::string& result);

// The bitmap layer's resampler number for drawing Source into Dest: 0 (nearest) in draft mode, else
// 5 when the picture is made smaller in either direction, else 6.
std::uint8_t ChooseResampler(const TRect& source, const TRect& dest, bool draft);

}  // namespace ost
