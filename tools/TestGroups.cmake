# The ctest entries of a GoogleTest program: one per test suite, so that a
# suite's tests share one process. Under the sanitizers a test process costs
# more than a second before its first test (loading and relocating the
# libraries, the leak check at its end), more than most tests themselves.
#
# Included by the top CMakeLists.txt, this file defines
#
#   scrivly_discover_tests(<target>
#     [SEPARATE <regex>]          suites whose tests each run alone (long
#                                 seed blocks meant to spread over the cores)
#     [PROPERTIES <name> <value>...])
#
# After each link the program lists its tests (cmake -P this file); ctest
# reads the list and adds "<Suite>.*" for each suite, "<Suite>.<test>" for
# each test of a SEPARATE suite. The programs link scrivly_test_main, which
# exits with 77 when every test that ran was skipped: such an entry shows as
# skipped, and a failure beside skipped tests still fails.

cmake_minimum_required(VERSION 3.25)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(SCRIVLY_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  function(scrivly_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SEPARATE" "PROPERTIES")
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${target}> -DOUT=${base}.cmake
              "-DSEPARATE=${arg_SEPARATE}" -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}
              -P ${SCRIVLY_TEST_GROUPS_SCRIPT}
      BYPRODUCTS ${base}.cmake
      VERBATIM)
    # Each property as a bracket argument, as ctest reads it.
    set(properties "")
    foreach(item IN LISTS arg_PROPERTIES)
      string(APPEND properties " [==[${item}]==]")
    endforeach()
    file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS [==[${base}.cmake]==])
  include([==[${base}.cmake]==])
  foreach(entry IN LISTS scrivly_test_entries)
    add_test(\"\${entry}\" [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${entry}\")
    set_tests_properties(\"\${entry}\" PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      SKIP_RETURN_CODE 77${properties})
  endforeach()
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
  endfunction()
  return()
endif()

# Script mode: list the program's tests into OUT.
execute_process(COMMAND ${EXE} --gtest_list_tests
  WORKING_DIRECTORY ${WORKDIR}
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(entries "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_" AND NOT (SEPARATE AND suite MATCHES "${SEPARATE}"))
      list(APPEND entries "${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ ]+)")
    set(test "${CMAKE_MATCH_1}")
    if(SEPARATE AND suite MATCHES "${SEPARATE}" AND NOT suite MATCHES "^DISABLED_" AND NOT test MATCHES "^DISABLED_")
      list(APPEND entries "${suite}.${test}")
    endif()
  endif()
endforeach()
if(entries)
  list(JOIN entries "]==] [==[" quoted)
  file(WRITE ${OUT}.new "set(scrivly_test_entries [==[${quoted}]==])\n")
else()
  file(WRITE ${OUT}.new "set(scrivly_test_entries \"\")\n")
endif()
file(RENAME ${OUT}.new ${OUT})
