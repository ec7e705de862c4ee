# Small helpers shared by every folder's CMakeLists.txt.

function(kx_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every direct child folder of `parent` that has a CMakeLists.txt, in name order.
function(kx_add_subdirectories_of parent)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kx_strict_strings(target): the code that ships converts between text and bytes only where it
# says so (toUtf8(), QString::fromUtf8, QStringLiteral...), never through an implicit cast that
# silently picks an encoding. PRIVATE, so that the tests and benchmarks, which lean on the
# implicit casts everywhere, still build against the same headers.
function(kx_strict_strings target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
endfunction()

# kx_add_library(name [STATIC] LIBS <deps...>)
# Builds a static library from every .cpp/.h in the current folder (not below it).
# A file named main.cpp is left out (it belongs to the folder's executable), and so is every
# file matching one of the EXCLUDE regular expressions (matched against the file name).
# ONLY takes the files matching one of its regular expressions instead of all.
function(kx_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;EXCLUDE;ONLY" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(srcs)
  foreach(f IN LISTS all)
    get_filename_component(base ${f} NAME)
    if(base STREQUAL "main.cpp")
      continue()
    endif()
    set(keep TRUE)
    if(ARG_ONLY)
      set(keep FALSE)
      foreach(rx IN LISTS ARG_ONLY)
        if(base MATCHES "${rx}")
          set(keep TRUE)
        endif()
      endforeach()
    endif()
    foreach(rx IN LISTS ARG_EXCLUDE)
      if(base MATCHES "${rx}")
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND srcs ${f})
    endif()
  endforeach()
  list(APPEND srcs ${ARG_SOURCES})
  add_library(${name} STATIC ${srcs})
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
