// The page layer's start-up modules. The page-text module installs the page layer's replacement of
// text variables as the slide-show texts' expander (SetTextVariableExpander, slideshow/
// ObjectTextVariables.h): texts of objects expand their variables through the registered variable
// list, recursively, each name once. The pages module adds page-template projects: their structure
// nodes and jumps, calendar event items, the project's, calendar and grid text variables, the
// variables of picture elements' objects, and the page elements, event kinds, holidays and date
// functions stored projects name (the last three registered by the after-initialization queue).
// Its end takes them away again and lets go of the merged translation of effect names.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "slideshow/ObjectTextVariables.h"
#include "slideshow/SlideShowModule.h"

namespace ost {

void StartPageTextModule();
void FinishPageTextModule();
void StartPagesModule();
void FinishPagesModule();

inline constexpr const THookId* kPageTextSets[] = {&kTextVariableExpanderHook};
inline constexpr const TStartupModule* kPageTextNeeds[] = {&kSlideShowModule};
inline constexpr TStartupModule kPageTextModule{.Name = "PageText",
                                                .Needs = kPageTextNeeds,
                                                .Start = &StartPageTextModule,
                                                .Finish = &FinishPageTextModule,
                                                .StartName = "StartPageTextModule",
                                                .Sets = kPageTextSets};

inline constexpr const TStartupModule* kPagesNeeds[] = {&kPageTextModule};
inline constexpr TStartupModule kPagesModule{.Name = "Pages",
                                             .Needs = kPagesNeeds,
                                             .Start = &StartPagesModule,
                                             .Finish = &FinishPagesModule,
                                             .StartName = "StartPagesModule"};

}  // namespace ost
