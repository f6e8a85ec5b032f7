# Helpers for the folders' CMakeLists.txt files.

# Test programs that run threads register here; the ThreadSanitizer pass builds only them.
function(quorvel_threaded_tests)
  set_property(GLOBAL APPEND PROPERTY QUORVEL_THREADED_TARGETS ${ARGN})
endfunction()

# Lets Qt's code generators run on a target: moc for Q_OBJECT classes, rcc for .qrc files.
# Targets without Qt are left alone, so they never pay for the generators.
function(quorvel_use_qt target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

# A Qt Test program run by ctest on the offscreen platform.
#   quorvel_qt_test(NAME SOURCES a.cpp ... LIBRARIES lib ... [THREADED] [TIMEOUT s]
#                   [SUITES Suite ...])
# THREADED: the program runs threads, so the ThreadSanitizer pass builds and runs it too.
# SUITES: one ctest entry per suite, the suite's name given as the program's first argument.
function(quorvel_qt_test name)
  cmake_parse_arguments(T "THREADED" "TIMEOUT" "SOURCES;LIBRARIES;SUITES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  quorvel_use_qt(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} Qt6::Test)
  set(labels "")
  if(T_THREADED)
    set(labels threaded)
    quorvel_threaded_tests(${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(tests "")
  if(T_SUITES)
    foreach(suite ${T_SUITES})
      add_test(NAME ${name}.${suite} COMMAND ${name} ${suite})
      list(APPEND tests ${name}.${suite})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
endfunction()
