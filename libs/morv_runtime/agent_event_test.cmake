# The stand-in for the desktop executable in the runtime's tests: its main
# calls the "--agent-event" side mode first, as the desktop program does, so
# the side-mode tests run it as a subprocess and the lifecycle hooks name it
# as the executable to call back. Included from this directory's
# CMakeLists.txt after morv_library(morv_runtime ...).
if(MORV_BUILD_TESTS)
  add_executable(morv-agent-event-test ${CMAKE_CURRENT_LIST_DIR}/testbin/agent_event_main.cpp)
  target_link_libraries(morv-agent-event-test PRIVATE morv_runtime)
  morv_warnings(morv-agent-event-test)
  if(TARGET morv_runtime_tests)
    add_dependencies(morv_runtime_tests morv-agent-event-test)
    target_compile_definitions(morv_runtime_tests PRIVATE
      MORV_AGENT_EVENT_TEST_BIN="$<TARGET_FILE:morv-agent-event-test>"
      MORV_TEST_AGENTS_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/lifecycle_hooks_agents")
  endif()
endif()
