# The link check of tools/Layers.cmake on a project of small layers: a call
# from the lowest layer up to a higher one fails the build and names the
# symbol, also past the layer right above; a call down does not; a check
# takes one layer; and the running library holds every layer's objects.
#
# cmake -DLAYERS=<Layers.cmake> -DWORK=<scratch folder> -DCXX=<compiler>
#       -DGENERATOR=<generator> -P LinkCheckTests.cmake

cmake_minimum_required(VERSION 3.25)

set(failures 0)
file(REMOVE_RECURSE "${WORK}")

# Builds a project whose lower layer's source is <low_source> and whose
# checks are <checks>; answers whether the build succeeded (TRUE, FALSE, or
# CONFIGURE_FAILED) and its output.
# A third layer (top) stands above the two.
function(build name low_source checks ok_var output_var)
  set(src "${WORK}/${name}")
  file(WRITE "${src}/low.cpp" "${low_source}\n")
  file(WRITE "${src}/high.cpp" "int low();\nint high() { return low() + 1; }\n")
  file(WRITE "${src}/top.cpp" "int high();\nint top() { return high() + 1; }\n")
  file(WRITE "${src}/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.25)
project(layers CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
function(scrivly_target_defaults target)
endfunction()
include([==[${LAYERS}]==])
scrivly_layer(low SOURCES low.cpp)
scrivly_layer(high SOURCES high.cpp BELOW low)
scrivly_layer(top SOURCES top.cpp BELOW high)
scrivly_layers_library(running low high top)
${checks}
")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${src}" -B "${src}/build" -G "${GENERATOR}"
                          "-DCMAKE_CXX_COMPILER=${CXX}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    set(${ok_var} CONFIGURE_FAILED PARENT_SCOPE)
    set(${output_var} "${out}${err}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${src}/build"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(${ok_var} TRUE PARENT_SCOPE)
  else()
    set(${ok_var} FALSE PARENT_SCOPE)
  endif()
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

macro(expect name low_source checks expected)
  build(${name} "${low_source}" "${checks}" ok output)
  if(NOT "${ok}" STREQUAL "${expected}")
    message(SEND_ERROR "${name}: the build's success is ${ok}, expected ${expected}:\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

set(alone "scrivly_link_check(low)\nscrivly_link_check(high BELOW low)\nscrivly_link_check(top BELOW high)")
set(down "int low() { return 1; }")
set(up "int high();\nint low() { return high() - 1; }")

expect(downward "${down}" "${alone}" TRUE)
# The running library is made of both layers' objects.
execute_process(COMMAND nm -D --defined-only "${WORK}/downward/build/librunning.so"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT symbols MATCHES "_Z3lowv" OR NOT symbols MATCHES "_Z4highv")
  message(SEND_ERROR "downward: the running library lacks a layer's functions:\n${symbols}")
  math(EXPR failures "${failures} + 1")
endif()
expect(upward "${up}" "${alone}" FALSE)
if(NOT output MATCHES "high\\(\\)")
  message(SEND_ERROR "upward: the failure does not name the symbol called upward:\n${output}")
  math(EXPR failures "${failures} + 1")
endif()
# A call two layers up fails as well.
set(up_two "int top();\nint low() { return top() - 1; }")
expect(upward_past "${up_two}" "${alone}" FALSE)
if(NOT output MATCHES "top\\(\\)")
  message(SEND_ERROR "upward_past: the failure does not name the symbol called upward:\n${output}")
  math(EXPR failures "${failures} + 1")
endif()
# Layers checked as one library would hide the calls between them: refused.
expect(grouped "${down}" "scrivly_link_check(low high top)" CONFIGURE_FAILED)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
