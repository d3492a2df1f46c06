# What keeps a cold build of the whole tree short on a small machine:
# ccache (its cache in the user's cache folder, shared by every checkout of
# the tree), precompiled Qt and standard headers, a fast linker, and test
# programs compiled a few sources at a time (unity builds).

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers need the two sloppiness flags to be cached at all;
  # paths below the source folder are hashed relative to it, so a second
  # checkout of the tree reuses the same entries.
  set(QUORVIX_CCACHE_LAUNCHER
      ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QUORVIX_CCACHE_LAUNCHER})
  set(CMAKE_C_COMPILER_LAUNCHER ${QUORVIX_CCACHE_LAUNCHER})
endif()

# A faster linker where the packages have one: linking the test programs
# against the large static libraries is a good part of a build.
include(CheckLinkerFlag)
foreach(linker mold lld)
  check_linker_flag(CXX "-fuse-ld=${linker}" QUORVIX_LINKER_${linker})
  if(QUORVIX_LINKER_${linker})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()

# How much debug information an optimised build carries. "full" is for
# stepping through the code; "lines" (file and line of every instruction)
# still gives backtraces and profiles, compiles about a fifth faster and
# makes programs a quarter of the size, which is what a cold `make test`
# on a small machine needs most. `make` asks for "lines".
set(QUORVIX_DEBUG_INFO "full" CACHE STRING "Debug information of optimised builds: full or lines")
set_property(CACHE QUORVIX_DEBUG_INFO PROPERTY STRINGS full lines)
if(QUORVIX_DEBUG_INFO STREQUAL "lines")
  # Given after the build type's own -g, so it is the level that counts.
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
elseif(NOT QUORVIX_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "QUORVIX_DEBUG_INFO is full or lines, not '${QUORVIX_DEBUG_INFO}'")
endif()

option(QUORVIX_PCH "Precompile the Qt and standard headers" ON)
option(QUORVIX_UNITY_TESTS "Compile the test programs a few sources at a time" ON)
# Off for day-to-day work (a change recompiles one source, not its batch);
# `make` turns it on, so that a cold build reads Qt's headers far less often.
option(QUORVIX_UNITY_LIBRARIES "Compile the libraries a few sources at a time" OFF)

# quorvix_precompile(target core|widgets): for the libraries, whose many
# sources share one header build. (Programs of one or a few translation units
# gain nothing from it, and each precompiled header with its debug
# information takes nearly 200 MB.)
function(quorvix_precompile target kind)
  if(QUORVIX_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
  endif()
endfunction()

# Library sources share one translation unit in batches of eight when asked;
# a source whose file-local names clash with another's sets
# SKIP_UNITY_BUILD_INCLUSION.
function(quorvix_unity_library target)
  if(QUORVIX_UNITY_LIBRARIES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8
                          UNITY_BUILD_MODE BATCH)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Test sources share one translation unit in batches of this size; a source
# whose file-local names clash with another's sets SKIP_UNITY_BUILD_INCLUSION.
function(quorvix_unity target)
  if(QUORVIX_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6
                          UNITY_BUILD_MODE BATCH)
    # A test fixture in an anonymous namespace is fine in its own file; gcc only warns because the
    # unity source includes it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()
