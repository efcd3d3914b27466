# Read by ctest after the test programs have listed their tests.
#
# Tests that start programs as processes (the tools, the desktop program, a virtual X server, a
# session bus, a screen reader's bus) keep several busy processes going at once, and the waits in
# them are measured for a run where each test has about a processor. When ctest runs on fewer
# processors than the machine has (`taskset -c 0,1 ctest -j8`), each such test claims as many of
# ctest's parallel slots as the machine has processors for every one the run may use, so that no
# more of them run at once than there are processors; the other tests fill the slots left.
execute_process(COMMAND nproc OUTPUT_VARIABLE ost_usable OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND nproc --all OUTPUT_VARIABLE ost_all OUTPUT_STRIP_TRAILING_WHITESPACE)
if(ost_usable MATCHES "^[0-9]+$" AND ost_all MATCHES "^[0-9]+$" AND ost_usable GREATER 0 AND ost_all GREATER ost_usable)
  math(EXPR ost_slots "${ost_all} / ${ost_usable}")
  set(ost_process_tests "")
  foreach(ost_program IN ITEMS test_platform test_framework test_persistence test_imaging test_editing test_slideshow
                               test_pages test_desktop test_fuzz)
    foreach(ost_test IN LISTS ${ost_program}_TESTS)
      if(ost_test MATCHES "^[A-Za-z]*(Tool|Plenwick|Mutant|Window|Wallpaper|CalendarStore|Composite|Clipboard|SingleInstance|Accessib|Changer|LargeScreen)[A-Za-z]*\\.")
        list(APPEND ost_process_tests "${ost_test}")
      endif()
    endforeach()
  endforeach()
  if(ost_process_tests)
    set_tests_properties(${ost_process_tests} PROPERTIES PROCESSORS ${ost_slots})
  endif()
endif()
