// The program's autostart entry: an XDG autostart desktop entry (platform/desktop/AutostartEntry.h)
// whose Exec holds the program and its switches. Commands are passed as command texts in the
// splitter's form (desktop/ParameterParser.h): the program in double quotes, then the switches,
// for example "/opt/ost/ostrevan" "-p/home/u/list.qvs" "-t/home/u/a.pwt".
//
// An entry is the program's when the first argument of its Exec names the same program file as the
// command's: the same path, or both naming one existing file. Entries of other programs are never
// found, even when their command line holds this program's path.
//
// Errors of writing and removing are ignored (logged), as the tray menu has nothing to show for them.
#pragma once

#include <string>

namespace ost {

// The name (file name without ".desktop") of the first entry, in name order, for the command's
// program; False when there is none (or no autostart folder).
bool FindAutoRunValue(const std::string& command, std::string& valueName);
bool IsAutoRunSet(const std::string& command);
// Writes the command as the entry: under the name found for its program, else under company name +
// " " + product name (the product names source of platform/desktop/ProductNames.h).
void WriteAutoRun(const std::string& command);
// Deletes the entry found for the command's program.
void RemoveAutoRun(const std::string& command);

// Removes what killed writes of the program's entry left in the autostart folder (temporary files
// older than a minute), under the default name and the name found for the command's program.
void RemoveStaleAutoRunTemporaries(const std::string& command);

// The form of a path to store in a command: the real path (links and "." and ".." resolved) of an
// existing file; other paths unchanged.
std::string ShortPath(const std::string& path);

}  // namespace ost
