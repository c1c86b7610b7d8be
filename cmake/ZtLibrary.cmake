# zt_library(NAME [DEPS lib...] [PRIVATE_DEPS lib...])
# Builds libs/NAME as the library zt_NAME (static; shared in the sanitizer build) from src/*.cpp with include/ as its
# public include folder, and its tests from tests/*.cpp into zt_NAME_tests; with the
# tests, each public header is also compiled on its own (ZtHeaderCheck.cmake).
function(zt_library name)
  cmake_parse_arguments(ZL "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(srcs)
    add_library(zt_${name} ${ZT_LIBRARY_KIND} ${srcs})
    target_include_directories(zt_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                          PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(zt_${name} PUBLIC ${ZL_DEPS} PRIVATE ${ZL_PRIVATE_DEPS})
  else()
    add_library(zt_${name} INTERFACE)
    target_include_directories(zt_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(zt_${name} INTERFACE ${ZL_DEPS})
  endif()
  zt_header_check(zt_${name} ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(ZT_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(zt_${name}_tests ${tests})
      # The tests see the library's own sources, and so call what it links privately too.
      target_link_libraries(zt_${name}_tests PRIVATE zt_${name} ${ZL_TEST_DEPS} zt_testing GTest::gtest
                            GTest::gtest_main GTest::gmock)
      if(srcs)
        target_link_libraries(zt_${name}_tests PRIVATE
                              "$<TARGET_GENEX_EVAL:zt_${name},$<TARGET_PROPERTY:zt_${name},LINK_LIBRARIES>>")
      endif()
      target_include_directories(zt_${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_compile_definitions(zt_${name}_tests PRIVATE
        ZT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZT_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
      gtest_discover_tests(zt_${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES TIMEOUT 600)
    endif()
  endif()
endfunction()

# zt_gui_library(AREA [DEPS lib...] [PRIVATE_DEPS lib...] [TEST_DEPS lib...])
# Builds the interface area libs/gui/AREA as the library zt_gui_AREA, laid out
# like any other library (src/, include/, tests/ beside them).
function(zt_gui_library area)
  zt_library(gui_${area} ${ARGN})
endfunction()

# Gives a test target the engine's test helpers (engine_fixture.hpp: small hand-made PDFs,
# files made with qpdf, and the state of a registered document for planting faults).
function(zt_engine_test_helpers target)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/libs/engine/tests ${CMAKE_SOURCE_DIR}/libs/engine/src)
  endif()
endfunction()

# Gives a test target the base library's test helpers (python_json.hpp: the system's
# Python as the byte oracle of the canonical JSON text; unprivileged.hpp).
function(zt_base_test_helpers target)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/libs/base/tests)
  endif()
endfunction()

# zt_libreoffice_tests(TEST...): the tests start LibreOffice (through scripts/soffice-run).
# They share the lock "libreoffice", so that ctest never starts two of them together; a
# test discovered from a test program gets the same lock from its directory's include file.
function(zt_libreoffice_tests)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK libreoffice)
  endforeach()
endfunction()
