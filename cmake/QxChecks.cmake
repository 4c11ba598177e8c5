# Checks that are ctest cases besides the test programs: the sources' format,
# and each test program a second time under valgrind memcheck (label
# "valgrind", run by the test preset of that name, left out of the others).

add_test(NAME format.clang_format COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-format.sh ${PROJECT_SOURCE_DIR})

# Test programs not run under valgrind, with the reason (no semicolons: these
# are CMake lists).
set(QX_VALGRIND_SKIPPED
    stress_test
    "its stress and soak loops are sized for native speed (minutes under valgrind, which runs one thread at a time), and they run under ThreadSanitizer (scripts/tsan.sh) and in the AddressSanitizer suite, whose leak check covers the same paths"
    qx_hostile_router_test
    "each row runs qxlte natively and bounds its peak resident size, which the children's figure read under valgrind does not measure, and the program itself only starts processes and reads their output"
    interop_test
    "its work is done by the independent clients and the served router it starts, which valgrind does not follow, and the in-process router it compares with runs under valgrind in the comware-sim tests")
# Test cases left out under valgrind (a gtest filter), with the reason.
set(QX_VALGRIND_FILTERED
    agentcore_test
    "-ExecCmd.FailuresReturnZeroWithErrno"
    "valgrind turns posix_spawn into fork and exec, so a command that cannot be started exits 127 (ECHILD) instead of failing the spawn with ENOENT as it does natively"
    posix_test
    "-WaitingChild.CommandLineIsBoundedByTheBuffer"
    "valgrind shows a program its own /proc/self/cmdline but not another process's, so the forked child's command line reads as valgrind's")

set(QX_VALGRIND_ARGS --leak-check=full --errors-for-leak-kinds=definite,indirect
                     --show-leak-kinds=definite,indirect --error-exitcode=99
                     --suppressions=${PROJECT_SOURCE_DIR}/scripts/valgrind.supp --num-callers=30)

# The GoogleTest programs of a directory and the directories below it.
function(qx_test_programs Dir OutVar)
  set(programs "")
  get_property(targets DIRECTORY ${Dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND ("GTest::gtest_main" IN_LIST libs OR "qxtest_private_process_table_main" IN_LIST
                                                                                  libs))
      list(APPEND programs ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${Dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qx_test_programs(${subdir} below)
    list(APPEND programs ${below})
  endforeach()
  set(${OutVar} ${programs} PARENT_SCOPE)
endfunction()

# The value after Key in a list of key-value entries (entries of Width items).
function(qx_table_lookup TableVar Width Key Index OutVar)
  list(FIND ${TableVar} ${Key} at)
  set(value "")
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + ${Index}")
    list(GET ${TableVar} ${at} value)
  endif()
  set(${OutVar} "${value}" PARENT_SCOPE)
endfunction()

# Valgrind cannot run sanitizer builds, and cross builds run under qemu-user.
find_program(QX_VALGRIND valgrind)
if(QX_SANITIZE OR CMAKE_CROSSCOMPILING)
  return()
endif()
if(NOT QX_VALGRIND)
  message(WARNING "valgrind checks need valgrind (scripts/install-deps.sh)")
  return()
endif()

qx_test_programs(${PROJECT_SOURCE_DIR}/tests programs)
# Every program the tests' CMakeLists.txt files declare, built here or not
# (some need a tool this machine may lack, such as sshd).
file(GLOB_RECURSE test_lists ${PROJECT_SOURCE_DIR}/tests/CMakeLists.txt)
set(declared_programs "")
foreach(test_list IN LISTS test_lists)
  file(STRINGS ${test_list} declarations REGEX "add_executable\\(|qx_add_[a-z_]*test\\(")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE ".*(add_executable|qx_add_[a-z_]*test)\\(([A-Za-z0-9_]+).*" "\\2" program "${declaration}")
    list(APPEND declared_programs ${program})
  endforeach()
endforeach()
foreach(entry IN ITEMS QX_VALGRIND_SKIPPED QX_VALGRIND_FILTERED)
  # A table entry for a program that is gone (renamed?) would silently do nothing.
  set(width 2)
  if(entry STREQUAL "QX_VALGRIND_FILTERED")
    set(width 3)
  endif()
  list(LENGTH ${entry} length)
  math(EXPR last "${length} - 1")
  foreach(at RANGE 0 ${last} ${width})
    list(GET ${entry} ${at} name)
    if(NOT name IN_LIST declared_programs)
      message(FATAL_ERROR "${entry} names ${name}, which is not a test program")
    endif()
  endforeach()
endforeach()

foreach(program IN LISTS programs)
  qx_table_lookup(QX_VALGRIND_SKIPPED 2 ${program} 1 reason)
  if(reason)
    message(STATUS "valgrind: ${program} left out: ${reason}")
    continue()
  endif()
  qx_table_lookup(QX_VALGRIND_FILTERED 3 ${program} 1 filter)
  qx_table_lookup(QX_VALGRIND_FILTERED 3 ${program} 2 reason)
  if(filter)
    message(STATUS "valgrind: ${program} without ${filter}: ${reason}")
    set(filter "--gtest_filter=${filter}")
  endif()
  # The same command line as the program's own tests (its launcher, if it has
  # one, in front), in the same working directory, with valgrind around it.
  get_target_property(dir ${program} BINARY_DIR)
  get_target_property(launcher ${program} CROSSCOMPILING_EMULATOR)
  if(NOT launcher)
    set(launcher "")
  endif()
  add_test(NAME ${program}_valgrind
           COMMAND ${launcher} ${QX_VALGRIND} ${QX_VALGRIND_ARGS}
                   $<TARGET_FILE:${program}> ${filter}
           WORKING_DIRECTORY ${dir})
  set_tests_properties(${program}_valgrind PROPERTIES LABELS valgrind TIMEOUT 1800)
  # It scans the process table too (tests/CMakeLists.txt).
  get_target_property(libs ${program} LINK_LIBRARIES)
  if("qxtest_private_process_table_main" IN_LIST libs)
    set_tests_properties(${program}_valgrind PROPERTIES FIXTURES_REQUIRED qx_foreign_dialer)
  endif()
endforeach()
