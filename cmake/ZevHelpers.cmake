# One static library per folder under src/: every .cpp of the folder and of its
# sub-folders belongs to it (a sub-folder groups files, it is no library).
# Platform-specific files are chosen here, never by #ifdef inside functions.
function(zev_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# One test binary per folder under tests/: every .cpp of the folder, test names
# prefixed with the folder ("kv.Locks.ExcessiveWait").
function(zev_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE ZEV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                               ZEV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # Rows are named by their generators; the raw GetParam() bytes stay out of
  # the test names.
  gtest_discover_tests(${target} TEST_PREFIX "${folder}." DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# A stress test built once more under ThreadSanitizer (with ZEV_TSAN_STRESS).
# It cannot share a build with AddressSanitizer, so the binary compiles the
# source folders it needs itself, with its own options in place of the build's.
function(zev_tsan_test name)
  cmake_parse_arguments(ARG "" "TEST" "SOURCES;FOLDERS" ${ARGN})
  if(NOT ZEV_TSAN_STRESS)
    return()
  endif()
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_executable(${name} ${sources} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TempSysRoot.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS -Wall -Wextra -fsanitize=thread -O1 -g)
  set_property(TARGET ${name} PROPERTY LINK_OPTIONS -fsanitize=thread)
  target_link_libraries(${name} PRIVATE Threads::Threads ZLIB::ZLIB ${CMAKE_DL_LIBS} GTest::gtest GTest::gtest_main)
  # The platform layer's video elements and camera kit stand on GStreamer's libraries.
  if("platform" IN_LIST ARG_FOLDERS)
    if(NOT TARGET PkgConfig::ZEV_TSAN_GST)
      find_package(PkgConfig REQUIRED)
      pkg_check_modules(ZEV_TSAN_GST REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-base-1.0 gstreamer-video-1.0
                        gstreamer-app-1.0)
    endif()
    target_link_libraries(${name} PRIVATE PkgConfig::ZEV_TSAN_GST)
  endif()
  add_test(NAME ${ARG_TEST} COMMAND ${name})
  set_tests_properties(${ARG_TEST} PROPERTIES TIMEOUT 120
                       ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
endfunction()

# A benchmark program; CI runs each once in smoke mode so they never rot.
function(zev_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  # The program's own output (thread spawns, log lines) goes to ZEV_BENCH_LOG.
  add_executable(bench_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/support/QuietProgram.cpp)
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/support)
  target_link_libraries(bench_${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# A test program started by integration tests (peers, helpers).
function(zev_peer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()

# A library of src/ built once more as a module that the program opens with
# dlopen on first use: the same objects, compiled position-independent,
# linked with nothing but the outside libraries named here. The program's own
# code the module calls stays the program's: zev exports those symbols.
function(zev_module name)
  cmake_parse_arguments(ARG "" "FROM" "LINKS" ${ARGN})
  set_target_properties(${ARG_FROM} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(${name} MODULE $<TARGET_OBJECTS:${ARG_FROM}>)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ZEV_MODULE_DIR})
endfunction()

# The program that opens a module exports the module's symbols of its own
# code and is linked with every call the module makes on it
# (cmake/ModuleExports.cmake).
function(zev_serve_module program module)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${module}.list)
  set(options ${CMAKE_CURRENT_BINARY_DIR}/${module}.options)
  add_custom_command(OUTPUT ${list} ${options}
                     COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${module}> -DLIST=${list}
                             -DOPTIONS=${options} -P ${PROJECT_SOURCE_DIR}/cmake/ModuleExports.cmake
                     DEPENDS ${module} ${PROJECT_SOURCE_DIR}/cmake/ModuleExports.cmake VERBATIM)
  add_custom_target(${module}-exports DEPENDS ${list} ${options})
  add_dependencies(${program} ${module}-exports)
  target_link_options(${program} PRIVATE "LINKER:@${options}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${list} ${options})
endfunction()
