# Small helpers shared by every folder's CMakeLists.txt.

function(kx_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# kx_strict_strings(target): the code that ships converts between text and bytes only where it
# says so (toUtf8(), QString::fromUtf8, QStringLiteral...), never through an implicit cast that
# silently picks an encoding. PRIVATE, so that the tests and benchmarks, which lean on the
# implicit casts everywhere, still build against the same headers.
function(kx_strict_strings target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
endfunction()

# kx_add_library(name SOURCES <files...> LIBS <deps...>)
# A static library of the listed files of the current folder: every .cpp, .h and .qrc of the
# library is named in its folder's CMakeLists.txt, so a new file belongs to the build only once it
# is added there (test_source_lists fails on a file that no list names). LIBS are linked PUBLIC:
# name there only what the library's public headers need, and link the rest PRIVATE after the call.
function(kx_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kx_add_library(${name}): list the library's files after SOURCES")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kx_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  kx_strict_strings(${name})
endfunction()

# kx_add_test(name LABEL unit|widget|x11 SOURCES <files...> LIBS <deps...> [TIMEOUT s])
# A Qt Test program registered with CTest. widget tests run offscreen; x11 tests
# run under their own Xvfb server (one at a time, so displays never collide).
function(kx_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    KX_APP_DIR="${KX_APP_DIR}" KX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KX_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_LABEL STREQUAL "x11")
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xvfb)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  # The notebooks a test starts offer their data service on loopback only, each on a free port.
  set(env "LANG=C.UTF-8" "KX_APP_DIR=${KX_APP_DIR}" "KX_DATA_SERVICE_LISTEN=127.0.0.1:0")
  if(ARG_LABEL STREQUAL "widget" OR ARG_LABEL STREQUAL "unit")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "${env}")
endfunction()

# kx_add_bench(name SOURCES ... LIBS ...): a benchmark program in build/bench-bin; never a test.
function(kx_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
