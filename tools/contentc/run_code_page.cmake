# Encodes TEXT (every glyph of code page 437 written as Unicode) and compares the
# bytes with EXPECTED, the codes 1..255 in order.
file(REMOVE ${OUT})
execute_process(COMMAND ${TOOL} --encode ${TEXT} ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "contentc refused the glyph table:\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the encoded bytes differ from ${EXPECTED}")
endif()
