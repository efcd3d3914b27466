// Translations of texts that live in data files (effect-preset names, page-template captions): plain
// text files of "Key=Value" lines, either one file per data file or one file of "[name]" sections, one
// section per data file. A file is read once per run and its lines are cached under its name; every
// instance that loads the same name shares the cached lines, which never change while anyone holds
// them (a merge works on a copy of its own).
//
// Files start with a byte-order mark (UTF-8, UTF-16 LE or BE) or are in the ANSI code page; the lines
// are UTF-8 in memory. In a value, "#13#10" stands for a line break. A line "Key,Context=Value" keeps
// its context in the key unless the section is loaded with contexts stripped.
//
// An instance is used by one thread at a time; the file cache is shared safely between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/StringList.h"

namespace ost {

class TSimpleTranslation {
 public:
  // Files larger than this are not read (a translation file is a few kilobytes).
  static constexpr std::int64_t kMaxFileSize = 16 * 1024 * 1024;

  TSimpleTranslation() = default;
  TSimpleTranslation(const TSimpleTranslation&) = delete;
  TSimpleTranslation& operator=(const TSimpleTranslation&) = delete;
  virtual ~TSimpleTranslation() = default;

  // Text := the value of Key in Lines (first line whose name equals Key without regard to case), or
  // Default when that is empty; "#13#10" becomes CR LF in either.
  virtual std::string GetTranslation(TStringList* lines, const std::string& key, const std::string& defaultText);
  // "Key,Context=Value" becomes "Key=Value"; any other line is answered unchanged.
  virtual std::string RemoveContext(const std::string& line);
  virtual void SplitLine(const std::string& line, std::string& key, std::string& value, std::string& context);
  // Replaces the file lines by a copy of Lines.
  virtual void SetFileLines(const TStringList& lines);
  // Replaces the file lines by Lines itself, which the instance then owns.
  void SetFileLines(std::unique_ptr<TStringList> lines);
  // Fills the section lines: the whole language file beside the data file FileName when OwnFile and
  // there is one (sorted), else the lines of the section "[name part of FileName]" of the file lines.
  // False, with no section, when neither gives a line.
  virtual bool LoadSection(const std::string& fileName, bool resolveName, bool stripContexts, bool ownFile);
  // Makes the whole file the file lines (from the cache when it was read before). False, with no file
  // lines, when the file is missing, cannot be resolved or cannot be read.
  virtual bool LoadFromFile(const std::string& fileName, bool resolveName, bool inLanguageFolder);
  // Appends another file's lines to the file lines, in a list of this instance's own; the cache keeps
  // no merged content, so the next load of this instance's former file reads it from disk again. Mode
  // is not used. False, changing nothing, when the other file cannot be loaded.
  virtual bool MergeFile(const std::string& fileName, std::uint8_t mode, bool resolveName, bool inLanguageFolder);

  // The translation of Key in the loaded section; Default when no section is loaded.
  std::string Translate(const std::string& key, const std::string& defaultText);
  // Text is the default and receives the translation.
  void TranslateText(const std::string& key, std::string& text) { text = Translate(key, text); }

  // Null when none are loaded.
  TStringList* SectionLines() { return sectionLines_ ? &*sectionLines_ : nullptr; }
  const TStringList* FileLines() const { return fileLines_.get(); }
  // The name under which the file lines are cached; empty when the instance owns them.
  const std::string& FileName() const { return fileName_; }

 private:
  void ReleaseFileLines();

  std::optional<TStringList> sectionLines_;
  // Shared with the cache and other instances while FileName is set; never changed then.
  std::shared_ptr<TStringList> fileLines_;
  std::string fileName_;
};

// The lines of a text file as UTF-8: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark decides the
// encoding, else the bytes are in the ANSI code page. Raises when the file cannot be opened or read,
// or is larger than MaxSize.
void LoadTextFileLines(const std::string& fileName, TStringList& lines, std::int64_t maxSize);

// Forgets every cached translation file (lists still held by instances stay valid).
void ClearSimpleTranslationCache();

}  // namespace ost
