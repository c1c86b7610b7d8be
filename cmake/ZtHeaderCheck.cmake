# zt_header_check(TARGET INCLUDE_DIR)
# Compiles each public header of TARGET under INCLUDE_DIR on its own, in a source file
# of its own that includes it twice (zt_TARGET_headers, objects only), with nothing
# but TARGET's public include folders and libraries: a header that leans on another
# being included first, or that cannot be included twice, fails the build.
function(zt_header_check target include_dir)
  if(NOT ZT_TESTS)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${include_dir} ${include_dir}/*.hpp)
  if(NOT headers)
    return()
  endif()
  set(sources)
  foreach(header ${headers})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${header}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include <${header}>\n#include <${header}>\n" @ONLY)
    list(APPEND sources ${source})
  endforeach()
  add_library(${target}_headers OBJECT ${sources})
  target_link_libraries(${target}_headers PRIVATE ${target})
endfunction()

# zt_header_check_sees(TARGET INCLUDES dir... HEADERS header...)
# Public headers meant only for the files that see a library whose headers are not
# handed on (the optimiser, PDF/A, libxml2, ...) are checked with those folders too.
function(zt_header_check_sees target)
  cmake_parse_arguments(HS "" "" "INCLUDES;HEADERS" ${ARGN})
  if(NOT TARGET ${target}_headers)
    return()
  endif()
  foreach(header ${HS_HEADERS})
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/header_check/${header}.cpp
                                PROPERTIES INCLUDE_DIRECTORIES "${HS_INCLUDES}")
  endforeach()
endfunction()
