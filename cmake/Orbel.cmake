# Every deliverable globs its own sources, so adding a file never means editing a build file.
# Headers are included by their path from the repository root:
#   #include "Platform/Dispatch/Dispatch.h"
#   #include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"

# orbel_add_library(NAME DIR [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [RESOURCES qrc...])
function(orbel_add_library name dir)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
  set(has_cpp FALSE)
  foreach(f IN LISTS sources)
    # A resource file alone makes a library too: its resources are compiled into it.
    if(f MATCHES "\\.(cpp|qrc)$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS "${dir}")
  else()
    # No sources yet: an interface target keeps the dependency graph in place.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# orbel_add_test(NAME SOURCES ... LIBS ... [LABELS ...] [FIXTURES ...] [MAIN plain|widgets])
# One gtest executable; each test case runs in its own process with its own HOME and XDG folders.
function(orbel_add_test name)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  if(ORBEL_TSAN_ONLY AND NOT "concurrency" IN_LIST ARG_LABELS)
    return()
  endif()
  if(NOT ARG_MAIN)
    set(ARG_MAIN plain)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} OrbelTestMain_${ARG_MAIN} GTest::gtest GTest::gmock)
  set(props LABELS "${ARG_LABELS}")
  if(ARG_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
  if("concurrency" IN_LIST ARG_LABELS)
    add_dependencies(concurrency_tests ${name})
  endif()
endfunction()

# orbel_add_benchmark(NAME SOURCES ... LIBS ...): built in Release-like builds, run by hand.
function(orbel_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ORBEL_TSAN_ONLY)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
