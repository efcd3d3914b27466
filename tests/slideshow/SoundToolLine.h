// The fields of a line of "qvstool sound": "FILE length MS channels N rate HZ tags COUNT KIND:NAME=VALUE | ...".
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace ost::test {

// The line's fields by name (length, channels, rate, tags) and, under "list", the tag listing after
// "tags N" as it stands.
inline std::map<std::string, std::string> SoundToolLineFields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  std::string file, key, value;
  in >> file;
  while (in >> key >> value) {
    fields[key] = value;
    if (key == "tags") break;
  }
  std::string rest;
  std::getline(in, rest);
  fields["list"] = rest.empty() ? rest : rest.substr(1);
  return fields;
}

}  // namespace ost::test
