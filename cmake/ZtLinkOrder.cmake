# zt_link_order(TARGET)
# In an optimised build without sanitizers (ZT_LINK_ORDER, set in the top CMakeLists along
# with -ffunction-sections), links TARGET with the code that its start and the page view
# run placed first and together (and the small read-only data of the files that code is
# in), in the order tools/link-order/order.txt gives, and writes its link map beside it
# (TARGET.map), from which tools/link-order/record.py writes that list. The order only
# moves sections: one the list names that is gone is skipped, one it does not name is
# laid out as before, and without the list the link is the usual one.
set(ZT_LINK_ORDER_LIST ${CMAKE_SOURCE_DIR}/tools/link-order/order.txt)
set(ZT_LINK_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/link-order.ld)

# The list as a GNU ld script that adds one output section before .text and one before
# .rodata. Each line is a code input section's name, "FILE .text" for the whole code of a
# file built with one code section, or "FILE .rodata..." for a read-only data section of
# a file; FILE is "ARCHIVE:MEMBER" or an object file's path below its CMakeFiles folder.
function(zt_write_link_order_script)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZT_LINK_ORDER_LIST})
  file(STRINGS ${ZT_LINK_ORDER_LIST} lines REGEX "^[^#]")
  set(code "")
  set(data "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ :*?]+):([^ *?]+) (\\.text|\\.rodata[^ *?]*)$")
      set(section_rule "    *${CMAKE_MATCH_1}:${CMAKE_MATCH_2}(${CMAKE_MATCH_3})\n")
    elseif(line MATCHES "^([^ :*?]+\\.o) (\\.text|\\.rodata[^ *?]*)$")
      set(section_rule "    */${CMAKE_MATCH_1}(${CMAKE_MATCH_2})\n")
    elseif(line MATCHES "^\\.text[^ *?\\[]*$")
      string(APPEND code "    *(${line})\n")
      continue()
    else()
      continue()
    endif()
    if(CMAKE_MATCH_2 STREQUAL ".text" OR CMAKE_MATCH_3 STREQUAL ".text")
      string(APPEND code "${section_rule}")
    else()
      string(APPEND data "${section_rule}")
    endif()
  endforeach()
  set(script "/* Written by cmake/ZtLinkOrder.cmake from tools/link-order/order.txt. */\n")
  string(APPEND script "SECTIONS\n{\n  .text.ordered :\n  {\n${code}  }\n}\nINSERT BEFORE .text;\n")
  if(data)
    # On a page of its own after the code, as the read-only segment it opens is: no data
    # shares the code's executable segment.
    string(APPEND script "SECTIONS\n{\n  . = ALIGN(CONSTANT(MAXPAGESIZE));\n  .rodata.ordered :\n  {\n${data}  }\n}\nINSERT BEFORE .rodata;\n")
  endif()
  file(CONFIGURE OUTPUT ${ZT_LINK_ORDER_SCRIPT} CONTENT "${script}" @ONLY)
endfunction()

if(ZT_LINK_ORDER AND EXISTS ${ZT_LINK_ORDER_LIST})
  zt_write_link_order_script()
else()
  file(REMOVE ${ZT_LINK_ORDER_SCRIPT})
endif()

function(zt_link_order target)
  if(NOT ZT_LINK_ORDER)
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE:${target}>.map")
  if(EXISTS ${ZT_LINK_ORDER_SCRIPT})
    target_link_options(${target} PRIVATE "LINKER:-T,${ZT_LINK_ORDER_SCRIPT}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZT_LINK_ORDER_SCRIPT})
  endif()
endfunction()
