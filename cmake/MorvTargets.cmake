# Shared target conventions: every library is libs/<name>/{include,src,tests},
# one static target, warnings as errors in our own code, and a test binary
# <name>_tests registered with CTest.

set(MORV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
if(MORV_WERROR)
  list(APPEND MORV_WARNINGS -Werror
    # g++ 12 reports these from inside libstdc++'s string code at -O2/-O3
    # where nothing is wrong (GCC bug 105329 and its kin): warn, don't fail.
    -Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=stringop-overread
    -Wno-error=array-bounds)
endif()

function(morv_warnings target)
  target_compile_options(${target} PRIVATE ${MORV_WARNINGS})
endfunction()

# With MORV_PRECOMPILED_HEADERS, a target parses the third-party headers most
# of its files include once, into a precompiled header of its own (GCC takes
# one only with the flags it was built with), instead of once per file.
# Morv's own headers and those only some files include stay out. Such a
# header is included into every file, so a missing #include of one of these
# goes unnoticed there; builds without the option still report it.
set(MORV_PRECOMPILED_LIBRARY_HEADERS <algorithm> <chrono> <cstdint> <expected> <filesystem>
  <functional> <map> <memory> <mutex> <optional> <string> <string_view> <system_error> <thread>
  <unordered_map> <vector> <fmt/format.h>)
set(MORV_PRECOMPILED_TEST_HEADERS ${MORV_PRECOMPILED_LIBRARY_HEADERS} <gtest/gtest.h>)

# morv_precompiled_headers(<target> LIBRARY|TEST). Building the header costs
# about what it saves on five files, so a target with fewer than this goes
# without.
set(MORV_PRECOMPILED_HEADERS_MIN_SOURCES 6)
function(morv_precompiled_headers target kind)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(MORV_PRECOMPILED_HEADERS AND count GREATER_EQUAL MORV_PRECOMPILED_HEADERS_MIN_SOURCES)
    target_precompile_headers(${target} PRIVATE ${MORV_PRECOMPILED_${kind}_HEADERS})
  endif()
endfunction()

# Platform variants are files named *_linux.cpp and *_macos.cpp; only the
# running platform's are built.
function(morv_platform_sources list_var)
  set(kept ${${list_var}})
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(FILTER kept EXCLUDE REGEX "_linux\\.cpp$")
  endif()
  if(NOT APPLE)
    list(FILTER kept EXCLUDE REGEX "_macos\\.cpp$")
  endif()
  set(${list_var} ${kept} PARENT_SCOPE)
endfunction()

# morv_library(<name> [DEPS <targets...>] [TEST_DEPS <targets...>])
function(morv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  morv_platform_sources(sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  morv_warnings(${name})
  morv_precompiled_headers(${name} LIBRARY)

  if(MORV_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    morv_platform_sources(test_sources)
    if(test_sources)
      add_executable(${name}_tests ${test_sources})
      target_include_directories(${name}_tests PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} morv_testing
        GTest::gtest GTest::gmock GTest::gtest_main)
      morv_warnings(${name}_tests)
      morv_precompiled_headers(${name}_tests TEST)
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    endif()
  endif()
endfunction()
