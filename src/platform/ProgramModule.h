// Modules of the program: shared libraries built beside the program that bring libraries only some
// work needs (the desktop's calendar store, the sound backend), loaded on first use so that a start
// without that work never maps them.
//
// A module is looked for in the program's folder and in the folder above it (where the test and tool
// programs of a build tree find the modules of their tree). Where neither holds it, the copy the
// program file carries is loaded, so that a copy of the program elsewhere still has it. A module file
// that is there but refused (not the user's, writable by others) ends the search: the carried copy
// does not stand in for it.
//
// Threads: any thread; callers load a module once (under their own once-guard) and never close it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/DynamicLibrary.h"

namespace ost {

// The bytes of a module that the program file carries; they stay where they are for the life of the
// process. Empty when the program carries none.
struct TCarriedModule {
  const void* Data = nullptr;
  std::size_t Size = 0;
};

// Loads the module FileName into Library and answers the address of its exported function Factory.
// Answers nullptr when the module is missing or refused, with Reason saying why in German
// ("nicht gefunden", or the loader's or the check's message in parentheses); Kind names the module
// in the message for a library that lacks Factory ("des Kalenderspeichers").
void* LoadProgramModule(TDynamicLibrary& library, const char* fileName, const char* factory,
                        const TCarriedModule& carried, const char* kind, std::string& reason);

}  // namespace ost
