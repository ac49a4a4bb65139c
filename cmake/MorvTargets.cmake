# Shared target conventions: every library is libs/<name>/{include,src,tests},
# one static target, warnings as errors in our own code, and a test binary
# <name>_tests registered with CTest.

set(MORV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough -Werror
    # g++ 12 reports these from inside libstdc++'s string code at -O2/-O3
    # where nothing is wrong (GCC bug 105329 and its kin): warn, don't fail.
    -Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=stringop-overread
    -Wno-error=array-bounds)

function(morv_warnings target)
  target_compile_options(${target} PRIVATE ${MORV_WARNINGS})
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
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    endif()
  endif()
endfunction()
