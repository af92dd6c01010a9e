# The program's layers as build targets.
#
# Each layer is an object library that names only the layers below it. The
# libraries the program runs with are made of those objects, a few layers to
# a shared library: under the sanitizers every shared library a test process
# loads costs it start-up time. The order of the layers is held by a link
# check instead: the same objects linked once more, a shared library per
# layer against the layers below it only, with -z defs, so that a call
# upward (not only an include) is an undefined symbol and fails the build.
#
# Included by the top CMakeLists.txt, this file defines
#
#   scrivly_layer(<name> SOURCES <file>... [BELOW <layer>...] [LIBS <lib>...])
#       the layer's object library; BELOW are the layers (or plain
#       libraries) it calls, LIBS the outside libraries its own files use
#   scrivly_layers_library(<name> <layer>...)
#       a shared library for running, made of the layers' objects
#   scrivly_link_check(<layer> [BELOW <layer>...])
#       links the layer's objects as a shared library of the link check,
#       against the checks of the layers below it
#   SCRIVLY_NO_UNDEFINED
#       the link option that makes an undefined symbol an error (empty
#       where the build cannot hold it)

function(scrivly_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;BELOW;LIBS")
  add_library(${name} OBJECT ${arg_SOURCES})
  scrivly_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${arg_BELOW} PRIVATE ${arg_LIBS})
endfunction()

function(scrivly_layers_library name)
  add_library(${name} SHARED)
  scrivly_target_defaults(${name})
  # Linked directly, an object library gives the library its objects; the
  # libraries' users get only what the layers declare for their users.
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# A library linked with every symbol defined. Clang leaves the sanitizers'
# runtime out of shared libraries (the program brings it), so a sanitized
# clang build (the fuzz targets) cannot hold that, and makes no link check.
if(SCRIVLY_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(SCRIVLY_NO_UNDEFINED "")
else()
  set(SCRIVLY_NO_UNDEFINED -Wl,-z,defs)
endif()

set(SCRIVLY_LINK_CHECK_DIR ${CMAKE_BINARY_DIR}/link-check)
# The check's libraries are never loaded: they skip the debugging
# information, and gold links them where it is installed, in a third of the
# time the default linker takes (it knows no packed relocations, which only
# a loaded library needs).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" SCRIVLY_HAVE_GOLD)
set(SCRIVLY_LINK_CHECK_OPTIONS ${SCRIVLY_NO_UNDEFINED} -Wl,--strip-debug)
if(SCRIVLY_HAVE_GOLD)
  list(APPEND SCRIVLY_LINK_CHECK_OPTIONS -fuse-ld=gold)
endif()

function(scrivly_link_check layer)
  if(NOT SCRIVLY_NO_UNDEFINED)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BELOW")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "scrivly_link_check: one layer a check, not ${layer} ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(check link_check_${layer})
  add_library(${check} SHARED)
  if(SCRIVLY_HAVE_GOLD)
    get_target_property(options ${check} LINK_OPTIONS)
    if(options)
      list(REMOVE_ITEM options -Wl,-z,pack-relative-relocs)
      set_property(TARGET ${check} PROPERTY LINK_OPTIONS ${options})
    endif()
  endif()
  scrivly_target_defaults(${check})
  target_link_libraries(${check} PRIVATE ${layer})
  foreach(below ${arg_BELOW})
    get_property(below_check GLOBAL PROPERTY SCRIVLY_LINK_CHECK_OF_${below})
    if(below_check)
      target_link_libraries(${check} PUBLIC ${below_check})
    else()
      # Not a layer of the program (the spelling engine): linked as it is.
      target_link_libraries(${check} PUBLIC ${below})
    endif()
  endforeach()
  target_link_options(${check} PRIVATE ${SCRIVLY_LINK_CHECK_OPTIONS})
  set_target_properties(${check} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${SCRIVLY_LINK_CHECK_DIR})
  set_property(GLOBAL PROPERTY SCRIVLY_LINK_CHECK_OF_${layer} ${check})
endfunction()
