# Read by ctest after the test programs have listed their tests.
#
# Tests that start programs as processes (the tools, the desktop program, a virtual X server, a
# session bus, a screen reader's bus) keep several busy processes going at once, and the waits in
# them are measured for a run where each test has about a processor. When ctest runs on fewer
# processors than the machine has (`taskset -c 0,1 ctest -j8`), each such test claims as many of
# ctest's parallel slots as the machine has processors for every one the run may use, so that no
# more of them run at once than there are processors; the other tests fill the slots left.
#
# The processors this run may use (its affinity), against those of the machine or container it runs
# in (the cpuset of its control group; where none can be read, no test claims more than one slot, so
# that a container whose processors are a few of a large host's does not run its tests one by one).
execute_process(COMMAND nproc OUTPUT_VARIABLE ost_usable OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ost_all "")
foreach(ost_file IN ITEMS /sys/fs/cgroup/cpuset.cpus.effective /sys/fs/cgroup/cpuset/cpuset.effective_cpus)
  if(ost_all STREQUAL "" AND EXISTS ${ost_file})
    file(READ ${ost_file} ost_list)
    string(STRIP "${ost_list}" ost_list)
    if(ost_list MATCHES "^[0-9,-]+$")
      set(ost_all 0)
      string(REPLACE "," ";" ost_list "${ost_list}")
      foreach(ost_range IN LISTS ost_list)
        if(ost_range MATCHES "^([0-9]+)-([0-9]+)$")
          math(EXPR ost_all "${ost_all} + ${CMAKE_MATCH_2} - ${CMAKE_MATCH_1} + 1")
        elseif(ost_range MATCHES "^[0-9]+$")
          math(EXPR ost_all "${ost_all} + 1")
        endif()
      endforeach()
    endif()
  endif()
endforeach()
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
