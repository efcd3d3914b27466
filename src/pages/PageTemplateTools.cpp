/*
 * Finds template files and preset folders and expands %name% placeholders in text. All text
 * matching compares case-folded code points, and ReplaceAllText builds on that both for
 * placeholder substitution and for escaping line breaks. ReplaceVariablesGuarded hides literal
 * "%%" and every substituted value behind a marker byte, so no value is ever read as a
 * placeholder, and it keeps a list of names under expansion to stop recursion.
 * ResolveTemplateFileName walks the ordered folder list from GetTemplateSearchFolders and takes
 * the first existing file.
 */
#include "pages/PageTemplateTools.h"

#include <filesystem>
#include <system_error>

#include "framework/ExternalPluginManager.h"
#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ProgramVariables.h"
#include "framework/StringListImp.h"
#include "persistence/ExternalPlugins.h"
#include "platform/DynamicLibrary.h"
#include "platform/StringUtils.h"
#include "platform/XdgFolders.h"

namespace ost {
namespace {

// Stands for a "%" that must stay literal while placeholders are replaced.
constexpr char kLiteralPercent = '\x01';

// The byte length of the match of Pattern in Text at Start, compared by folded code points (a folded
// character may have another byte length than the original); npos when Pattern does not match there.
std::size_t MatchLength(std::string_view text, std::string_view pattern, std::size_t start) {
  std::size_t t = start, p = 0;
  // DecodeUtf8 moves its index past one code point, so t and p advance together code point by code
  // point, and the loop ends once the pattern is used up.
  while (p < pattern.size()) {
    if (t >= text.size() || FoldCaseChar(DecodeUtf8(text, t)) != FoldCaseChar(DecodeUtf8(pattern, p)))
      return std::string_view::npos;
  }
  return t - start;
}

// The first match of Pattern at or after From: its offset and byte length; False when none.
bool FindText(std::string_view text, std::string_view pattern, std::size_t from, std::size_t& at, std::size_t& length) {
  // An empty pattern answers False rather than matching everywhere; a zero-length match would keep
  // ReplaceAllText from ever moving on.
  if (pattern.empty()) return false;
  // The start moves by whole code points, so a match never begins inside a multi-byte character.
  for (at = from; at < text.size(); DecodeUtf8(text, at)) {
    length = MatchLength(text, pattern, at);
    if (length != std::string_view::npos) return true;
  }
  return false;
}

bool ContainsText(std::string_view text, std::string_view pattern) {
  std::size_t at = 0, length = 0;
  return FindText(text, pattern, 0, at, length);
}

// Every match of Pattern (without regard to case) replaced by Replacement; replaced text is not
// searched again.
std::string ReplaceAllText(std::string_view text, std::string_view pattern, std::string_view replacement) {
  std::string out;
  std::size_t from = 0, at = 0, length = 0;
  while (FindText(text, pattern, from, at, length)) {
    out.append(text.substr(from, at - from)).append(replacement);
    // Searching goes on after the match, so replaced text is never searched again; "ab" in "abab"
    // replaced by "x" gives "xx".
    from = at + length;
  }
  out.append(text.substr(from));
  return out;
}

// Works byte by byte, which only fits single-byte characters such as '%', '\\' and the marker.
std::string ReplaceAllChars(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

void AddExisting(std::vector<std::string>& folders, const std::string& folder) {
  if (IsExistingDir(folder)) folders.push_back(AppendPathDelimiter(folder));
}

// Folder taken against the program folder when relative.
std::string AbsoluteFolder(const std::string& folder) {
  // A leading '/' counts as absolute, and an empty folder is not prefixed with the program folder.
  if (folder.empty() || folder.front() == '/') return AppendPathDelimiter(folder);
  return AppendPathDelimiter(GetProgramFolder() + folder);
}

bool IsForeignAbsolute(std::string_view name) {
  // "/x", "//server/share/x" and "C:/x" (backslashes already turned into "/").
  if (!name.empty() && name.front() == '/') return true;
  // A drive letter followed by a colon, in either case.
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool HasParentPart(std::string_view name) {
  std::size_t start = 0;
  // The test is <= so that the part after the last slash, even an empty one, is checked too:
  // "a/../b" and ".." are True, "a..b" is False.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// A regular file (links followed) at Folder + Name: its normalised name.
bool TryCandidate(const std::string& folder, const std::string& name, std::string& found) {
  const std::string candidate = folder + name;
  if (!IsExistingFile(candidate)) return false;
  // lexical_normal drops "." parts and doubled slashes without touching the file system.
  found = std::filesystem::path(candidate).lexically_normal().string();
  return true;
}

}  // namespace

// Only the CR LF pair is escaped; a lone CR or LF stays as it is.
std::string EscapeLineBreaks(std::string_view text) { return ReplaceAllText(text, "\r\n", "#13#10"); }
std::string UnescapeLineBreaks(std::string_view text) { return ReplaceAllText(text, "#13#10", "\r\n"); }

void CreateInterfaceList(std::initializer_list<Ref<IInterface>> items, Ref<IInterfaceList>& list) {
  // The list is always new; nil items are left out, so its count can be lower than the number of
  // items.
  list = Make<TInterfaceList>();
  for (const Ref<IInterface>& item : items)
    if (item) list->Add(item);
}

void ReplaceVariables(const Ref<IVariableList>& variables, const std::string& text, const Ref<IInterfaceList>& context,
                      bool recursive, std::string& result) {
  Ref<IStringList> expanding;
  ReplaceVariablesGuarded(variables, text, context, recursive, expanding, result);
}

void ReplaceVariablesGuarded(const Ref<IVariableList>& variables, const std::string& text,
                             const Ref<IInterfaceList>& context, bool recursive, Ref<IStringList>& expanding,
                             std::string& result) {
  result = text;
  if (!variables) return;
  // "%%" is turned into the marker first, so it cannot join a neighbouring '%' into a placeholder;
  // at the end it comes back as a single '%': "5%% of %Rate%" with Rate = 7 gives "5% of 7".
  result = ReplaceAllText(result, "%%", std::string(1, kLiteralPercent));
  if (result.find('%') != std::string::npos) {
    // A copy: the list may hand out its own index, which lookups below may rebuild.
    std::vector<std::string> names;
    if (Ref<IStringList> list = variables->GetNames(context)) {
      const int count = list->GetCount();
      names.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) names.push_back(list->Get(i));
    }
    for (const std::string& name : names) {
      const std::string placeholder = "%" + name + "%";
      if (!ContainsText(result, placeholder)) continue;
      Ref<IVariable> variable;
      // A name that the list reports but cannot find, or that gives no value, keeps its
      // placeholder as written.
      if (!variables->FindVariable(name, context, variable) || !variable) continue;
      std::string value;
      if (!variable->TryGetValue(name, context, value)) continue;
      // A value holding '%' is expanded first, with the same list of names under expansion. A name
      // already in that list is not expanded again, and names stay in it for the rest of the call.
      // Example: A = "x%A%" yields "xx%A%".
      if (recursive && value.find('%') != std::string::npos) {
        if (!expanding) expanding = Make<TInterfacedStringList>();
        if (expanding->IndexOf(name) < 0) {
          expanding->Add(name);
          std::string expanded;
          ReplaceVariablesGuarded(variables, value, context, true, expanding, expanded);
          value = std::move(expanded);
        }
      }
      // Percent signs in a value become the marker, so names handled later never match inside
      // substituted text.
      value = ReplaceAllChars(std::move(value), '%', kLiteralPercent);
      result = ReplaceAllText(result, placeholder, value);
      // Stops early once no placeholder can remain.
      if (result.find('%') == std::string::npos) break;
    }
  }
  result = ReplaceAllChars(std::move(result), kLiteralPercent, '%');
}

void ReplaceGlobalVariables(const std::string& text, const Ref<IInterfaceList>& context, std::string& result) {
  // When there are no program variables, Result stays empty rather than holding Text.
  result.clear();
  if (Ref<IVariableList> variables = FindProgramVariables()) ReplaceVariables(variables, text, context, true, result);
}

std::string GetProgramPresetsFolder() { return GetProgramFolder() + kPresetsFolderName; }

std::vector<std::string> GetProductPresetsFolders() {
  std::vector<std::string> folders;
  const std::string product = std::string(kProductInternalName) + "/";
  // The program's own presets folder counts only when the program folder is known. Each folder is
  // added only if it exists, with a trailing delimiter.
  if (!GetProgramFolder().empty()) AddExisting(folders, GetProgramPresetsFolder() + product);
  for (const std::string& dataDir : GetXdgDataDirs())
    AddExisting(folders, AppendPathDelimiter(dataDir) + kUserDataSubFolder + kPresetsFolderName + product);
  return folders;
}

std::string GetUserPresetsFolder(bool create) {
  std::string dataDir;
  // Errors from creating the folder are ignored; the path is returned whether or not it exists.
  GetUserDataDir(false, dataDir);
  const std::string folder = dataDir + kPresetsFolderName;
  if (create) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  return folder;
}

std::vector<std::string> GetTemplateSearchFolders(const std::string& projectFileName, const std::string& extraFolder) {
  std::vector<std::string> folders;
  // The project file's own folder comes first, so templates next to the project take precedence
  // over presets.
  const std::string projectName = ReplaceAllChars(projectFileName, '\\', '/');
  const std::size_t slash = projectName.find_last_of('/');
  if (slash != std::string::npos) folders.push_back(projectName.substr(0, slash + 1));
  if (!extraFolder.empty()) folders.push_back(AbsoluteFolder(ReplaceAllChars(extraFolder, '\\', '/')));
  const std::vector<std::string> product = GetProductPresetsFolders();
  const std::string images = kTemplateImagesFolderName;
  // The order matters, because ResolveTemplateFileName takes the first folder that holds the file.
  for (const std::string& p : product) {
    folders.push_back(p + images + kTemplateEffectsFolderName);
    folders.push_back(p + images + kTemplateBorderFolderName);
    folders.push_back(p + images + kTemplateBackgroundFolderName);
    folders.push_back(p);
  }
  const std::string user = GetUserPresetsFolder(true);
  folders.push_back(user);
  for (const std::string& p : product) folders.push_back(p + kTemplateEffectsFolderName);
  folders.push_back(user + kTemplateEffectsFolderName);
  return folders;
}

void ResolveTemplateFileName(const std::string& fileName, const std::string& projectFileName,
                             const std::string& extraFolder, std::string& result) {
  result.clear();
  // Names containing '|' are returned unchanged, without any file check.
  if (fileName.find('|') != std::string::npos) {
    result = fileName;
    return;
  }
  // Empty names and names containing NUL leave Result empty.
  if (fileName.empty() || fileName.find('\0') != std::string::npos) return;
  std::string name = ReplaceAllChars(fileName, '\\', '/');
  // Without a slash, npos + 1 wraps to 0, so bare is the whole name.
  const std::string bare = name.substr(name.find_last_of('/') + 1);
  if (bare.empty() || bare == "." || bare == "..") return;
  // A name that would climb out of a folder, or that points anywhere by itself, is only looked for
  // by its bare name.
  if (IsForeignAbsolute(name) || HasParentPart(name)) name = bare;
  for (const std::string& folder : GetTemplateSearchFolders(projectFileName, extraFolder)) {
    if (TryCandidate(folder, name, result)) return;
    // In each folder the relative name is tried before the bare one, ahead of the next folder:
    // "sub/a.png" is checked as folder + "sub/a.png", then as folder + "a.png".
    if (name != bare && TryCandidate(folder, bare, result)) return;
  }
}

void ResolveTemplateFileName(const std::string& fileName, const std::string& projectFileName, std::string& result) {
  ResolveTemplateFileName(fileName, projectFileName, std::string(), result);
}

std::uint8_t ChooseResampler(const TRect& source, const TRect& dest, bool draft) {
  if (draft) return 0;
  // Draft always gives 0. Otherwise the result is 5 when the source is wider or taller than the
  // destination, and 6 when it is larger in neither dimension.
  return source.Width() > dest.Width() || source.Height() > dest.Height() ? 5 : 6;
}

}  // namespace ost
