# zt_link_order(TARGET)
# In an optimised build without sanitizers (ZT_LINK_ORDER, set in the top CMakeLists along
# with -ffunction-sections), links TARGET with the code that its start and the page view
# run placed first and together, in the order tools/link-order/order.txt gives, and writes
# its link map beside it (TARGET.map), from which tools/link-order/record.py writes that
# list. The order only moves code: a section the list names that is gone is skipped, one
# it does not name is laid out as before, and without the list the link is the usual one.
set(ZT_LINK_ORDER_LIST ${CMAKE_SOURCE_DIR}/tools/link-order/order.txt)
set(ZT_LINK_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/link-order.ld)

# The list as a GNU ld script that adds one output section before .text. Each line is an
# input section's name, or "ARCHIVE:MEMBER .text" for a member built with one code section.
function(zt_write_link_order_script)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZT_LINK_ORDER_LIST})
  file(STRINGS ${ZT_LINK_ORDER_LIST} lines REGEX "^[^#]")
  set(body "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ :]+):([^ ]+) (\\.text[^ ]*)$")
      string(APPEND body "    *${CMAKE_MATCH_1}:${CMAKE_MATCH_2}(${CMAKE_MATCH_3})\n")
    elseif(line MATCHES "^\\.text[^ *?\\[]*$")
      string(APPEND body "    *(${line})\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${ZT_LINK_ORDER_SCRIPT} CONTENT
       "/* Written by cmake/ZtLinkOrder.cmake from tools/link-order/order.txt. */\nSECTIONS\n{\n  .text.ordered :\n  {\n${body}  }\n}\nINSERT BEFORE .text;\n"
       @ONLY)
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
