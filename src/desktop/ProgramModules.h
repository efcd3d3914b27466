// The sets of start-up modules our processes start, made of the layers' modules (framework/
// StartupModules.h): each set holds the one before, so that the tools, fuzz targets and benchmarks
// read and draw documents through the same routines and registrations as the program.
//
//   Documents  the product module (product information, product names, named folders) and the
//              slide-show engine's module with every layer's module below it, and the page layer's
//              expansion of text variables: slide-show documents and picture lists are read,
//              written, played and laid out in their designers (qvstool, imgtool)
//   Pages      Documents and the pages module: page-template projects are loaded, laid out and drawn
//              (pwttool, calendartool, qvstool's designer and frames)
//   Program    Pages and the sessions' modules of the framework and persistence (timers, hints,
//              progress, error counters, temporary folders, the program property list, external
//              plug-ins), then the program's own: its translator, the language settings, the
//              wallpaper setting and the single-instance check. Its after-initialization queue is
//              run by the start-up sequence (StartApplication); only once in a process.
//
// The smaller sets run the after-initialization queue at once. Starts nest: a set already started is
// counted, not started again, and a larger set starts only what it adds. ReplaceService and
// RemoveService (framework/StartupModules.h) put a double in place of a started set's service.
//
// Threads: main thread; at the start and the end of a process (the document and page sets may be
// started and ended again, as a fuzz target does for each input).
#pragma once

#include "desktop/RegisterTessalyInterfaces.h"
#include "framework/StartupModules.h"
#include "pages/PagesModule.h"
#include "persistence/PersistenceModule.h"
#include "platform/Localizer.h"

namespace ost {

void StartProgramSet();
void FinishProgramSet();

inline constexpr const TStartupModule* kDocumentSetNeeds[] = {&kProductModule, &kPageTextModule};
inline constexpr TStartupModule kDocumentSet{.Name = "Documents", .Needs = kDocumentSetNeeds};

inline constexpr const TStartupModule* kPageSetNeeds[] = {&kDocumentSet, &kPagesModule};
inline constexpr TStartupModule kPageSet{.Name = "Pages", .Needs = kPageSetNeeds};

// The product information comes first, then the sessions' services (the external plug-ins' class
// registry, which the slide-show kinds join, exists before the engine's module starts).
inline constexpr const THookId* kProgramSets[] = {&kLocalizerHook};
inline constexpr const TStartupModule* kProgramSetNeeds[] = {&kProductModule, &kPersistenceSessionModule, &kPageSet};
inline constexpr TStartupModule kProgramSet{.Name = "Program",
                                            .Needs = kProgramSetNeeds,
                                            .Start = &StartProgramSet,
                                            .Finish = &FinishProgramSet,
                                            .DeferQueue = true,
                                            .StartName = "StartProgramSet",
                                            .Sets = kProgramSets};

// The sets by name, as the tools and tests name them.
struct TProgramModules {
  static constexpr const TStartupModule& Documents = kDocumentSet;
  static constexpr const TStartupModule& Pages = kPageSet;
  static constexpr const TStartupModule& Program = kProgramSet;
};

// StartModules(Set), with the process's large blocks mapped on their own first
// (platform/LargeBlocks.h), and its file writes guarded (platform/Streams.h): an end signal
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) deletes the temporary files of writes in progress, and a write
// past the file-size limit fails as on a full disk. A signal the process already handles (the
// toolkit's end signals, a fuzzer's own) keeps its handler.
void InitProgramModules(const TStartupModule& set = kProgramSet);
// FinishModules(Set): the set's modules end in reverse order, the queued un-registrations first (they
// free the object plug-ins the start-up made); the factories go last. A nested start only gives
// back its count.
void FinalizeProgramModules(const TStartupModule& set = kProgramSet);

// InitProgramModules(Set) for the life of the scope.
class TProgramModulesScope {
 public:
  explicit TProgramModulesScope(const TStartupModule& set) : set_(set) { InitProgramModules(set); }
  ~TProgramModulesScope();
  TProgramModulesScope(const TProgramModulesScope&) = delete;
  TProgramModulesScope& operator=(const TProgramModulesScope&) = delete;

 private:
  const TStartupModule& set_;
};

}  // namespace ost
