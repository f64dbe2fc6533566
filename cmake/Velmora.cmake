# Shared helpers for the layer libraries, tools, tests and benchmarks.

set(VELMORA_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

# velmora_layer(<target> <dir>...): a static library made of every .cpp below the
# given folders (relative to the calling CMakeLists.txt). The include root is src/,
# so modules include one another as "SystemLayer/highend/zel/TaskManager.h".
function(velmora_layer target)
  set(sources)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${target} STATIC ${sources} ${VELMORA_SOURCE_ROOT}/Layer.cpp)
  target_include_directories(${target} PUBLIC ${VELMORA_SOURCE_ROOT})
  target_link_libraries(${target} PUBLIC Threads::Threads)
endfunction()

# velmora_add_test(<label> <source>... [LIBS <lib>...] [GL] [SERIAL]): one GoogleTest
# executable per module, its tests discovered into CTest under the module's label
# (and the label "gl" for suites that need a GL context, or any window: they run
# under Xvfb when there is no display). Every suite runs with SDL's dummy audio
# driver; the suites that measure what was played choose the disk driver themselves. GL is a keyword wherever it stands, also
# after LIBS; the GL library itself comes with the platform library (OpenGL::GL).
# SERIAL adds the label "serial": such suites play in real time (sound through the
# audio device) and test.sh runs them one at a time, away from the parallel load.
# With GL, SERIAL marks a suite that plays the game in its own window: the label is
# "glgame" instead, and each of its tests runs on an X server of its own
# (tests/support/own-display.sh), so that the games, which give their windows the
# focus, can play side by side.
function(velmora_add_test label)
  cmake_parse_arguments(ARG "GL;SERIAL" "NAME" "LIBS" ${ARGN})
  set(name ${ARG_NAME})
  if(NOT name)
    set(name ${label})
  endif()
  set(target test_${name})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} velmora_testsupport GTest::gtest_main GTest::gmock)
  set(labels ${label})
  if(ARG_GL)
    list(APPEND labels gl)
  endif()
  set(properties "ENVIRONMENT SDL_AUDIODRIVER=dummy")
  if(ARG_SERIAL AND ARG_GL)
    list(APPEND labels glgame)
    # A game's run has a bound of its own (tests/support/DemoGame.h), and a test may
    # play three in a row (a script and its second and third starts): the runner's
    # five-minute default gives way to three times that bound and a margin.
    string(APPEND properties " TIMEOUT 2800")
    # The discovery and every test of the suite run through the wrapper.
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/own-display.sh)
  elseif(ARG_SERIAL)
    list(APPEND labels serial)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The discovery script splits property values at semicolons, so a list of labels
  # cannot pass through it; a script run after it labels the discovered tests.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${label_script}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\"\n"
    "    ${properties})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()
