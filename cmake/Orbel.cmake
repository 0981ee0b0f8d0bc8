# Every deliverable globs its own sources, so adding a file never means editing a build file.
# Headers are included by their path from the repository root:
#   #include "Platform/Dispatch/Dispatch.h"
#   #include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#
# A cold build is mostly the compiler reading the same Qt, standard library and GoogleTest
# headers again for every file, so those are precompiled once per kind of target and shared
# (REUSE_FROM), and the files of each target are compiled a few at a time (unity batches).
# GCC loads a precompiled header only into files compiled with the -D options it was made with
# (more are allowed when the header does not use them) and the same code model: Qt's targets
# make every file that uses Qt position-independent code, so there is one carrier of Qt headers
# and one of Qt and GoogleTest headers, and targets that use neither have none.
# Qt's headers make emit, signals, slots and foreach macros: a file that takes one of those words
# for a name of its own is kept out of both (SKIP_PRECOMPILE_HEADERS, SKIP_UNITY_BUILD_INCLUSION).
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON and ORBEL_UNITY_BUILD=OFF build every file on its own
# includes, which is how to check that a file includes what it uses.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Lets ccache see, in the preprocessed text it hashes, which precompiled header a file uses.
  add_compile_options(-fpch-preprocess)
endif()
option(ORBEL_UNITY_BUILD "Compile the files of each target a few at a time" ON)
set(ORBEL_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch")

set(ORBEL_PRECOMPILED_QT
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <thread> <utility> <vector>
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QTimer> <QtGui/QImage>
  <QtGui/QPainter> <QtWidgets/QApplication> <QtWidgets/QWidget>)

# A file of nothing, for the carriers of precompiled headers to compile.
set(ORBEL_EMPTY_SOURCE "${CMAKE_BINARY_DIR}/orbel_precompiled_carrier.cpp")
if(NOT EXISTS "${ORBEL_EMPTY_SOURCE}")
  file(WRITE "${ORBEL_EMPTY_SOURCE}" "// The precompiled headers are made beside this file.\n")
endif()
add_library(OrbelPrecompiledQt OBJECT "${ORBEL_EMPTY_SOURCE}")
target_link_libraries(OrbelPrecompiledQt PRIVATE Qt6::Widgets)
target_precompile_headers(OrbelPrecompiledQt PRIVATE ${ORBEL_PRECOMPILED_QT})
add_library(OrbelPrecompiledQtTest OBJECT "${ORBEL_EMPTY_SOURCE}")
target_link_libraries(OrbelPrecompiledQtTest PRIVATE Qt6::Widgets GTest::gtest)
target_precompile_headers(OrbelPrecompiledQtTest PRIVATE ${ORBEL_PRECOMPILED_QT} <gtest/gtest.h>)
foreach(carrier OrbelPrecompiledQt OrbelPrecompiledQtTest)
  set_target_properties(${carrier} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
endforeach()

# _orbel_compiles_with(TARGET OUT_QT OUT_GTEST): whether the files of TARGET see Qt Widgets' and
# GoogleTest's headers and definitions, through what it links and what those pass on.
function(_orbel_compiles_with target out_qt out_gtest)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen)
  set(qt FALSE)
  set(gtest FALSE)
  while(pending)
    list(POP_FRONT pending item)
    if(NOT item OR item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    if(item STREQUAL "Qt6::Widgets")
      set(qt TRUE)
    elseif(item MATCHES "^GTest::")
      set(gtest TRUE)
    elseif(TARGET "${item}")
      get_target_property(imported "${item}" IMPORTED)
      if(NOT imported)
        get_target_property(more "${item}" INTERFACE_LINK_LIBRARIES)
        if(more)
          list(APPEND pending ${more})
        endif()
      endif()
    endif()
  endwhile()
  set(${out_qt} ${qt} PARENT_SCOPE)
  set(${out_gtest} ${gtest} PARENT_SCOPE)
endfunction()

# orbel_speed_up_build(DIR): gives every target declared under DIR (at the end of the top
# CMakeLists.txt, once all exist) the precompiled headers of its kind and unity batches. A file
# that cannot share a batch (a name clash in an anonymous namespace, a macro it defines) says so
# with the SKIP_UNITY_BUILD_INCLUSION source property in its folder's CMakeLists.txt. Targets that
# set compile options of their own (the fuzzing harnesses) keep their plain build.
function(orbel_speed_up_build dir)
  get_directory_property(children DIRECTORY "${dir}" SUBDIRECTORIES)
  foreach(child IN LISTS children)
    orbel_speed_up_build("${child}")
  endforeach()
  get_directory_property(targets DIRECTORY "${dir}" BUILDSYSTEM_TARGETS)
  get_directory_property(dir_options DIRECTORY "${dir}" COMPILE_OPTIONS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(target MATCHES "^OrbelPrecompiled" OR imported OR NOT options STREQUAL dir_options)
      continue()
    endif()
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    _orbel_compiles_with(${target} qt gtest)
    set(carrier)
    if(qt AND gtest)
      set(carrier OrbelPrecompiledQtTest)
    elseif(qt)
      set(carrier OrbelPrecompiledQt)
    endif()
    if(carrier)
      target_precompile_headers(${target} REUSE_FROM ${carrier})
    endif()
    # Not static libraries: the linker takes from them only the objects a program needs, and a
    # batch would bring in a file it does not (a second main, say).
    if(ORBEL_UNITY_BUILD AND NOT type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${ORBEL_UNITY_BATCH_SIZE})
      # In a batch every file is an included one, so GCC takes a class of one source file that
      # holds a type of its anonymous namespace for one of a header.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
  endforeach()
endfunction()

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

# orbel_add_benchmark(NAME SOURCES ... LIBS ...): built in the optimised builds, run by hand.
# Debug and sanitized builds leave them out of `all` (they measure nothing there) but can still
# build one by name.
function(orbel_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ORBEL_TSAN_ONLY)
    return()
  endif()
  set(exclude)
  if(ORBEL_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${exclude} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
