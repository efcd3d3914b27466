// The program-wide variable list as the texts that show variables look it up.
//
// Threads: any thread may look; the list itself is the main thread's (VariableInt.h).
#pragma once

#include "framework/VariableInt.h"

namespace ost {

// The program-wide variable list from the interface factory. Nil when none is registered (or no
// factory is assigned); the first such lookup of the process says so on stderr, as the texts shown
// then keep their variables as they stand.
Ref<IVariableList> FindProgramVariables();

}  // namespace ost
