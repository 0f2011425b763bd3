# Draws the picture afresh into FRESH and fails unless it equals COMMITTED byte for byte.
execute_process(COMMAND ${GENERATOR} ${DESCRIPTION} ${FRESH} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "bmpgen could not draw ${DESCRIPTION}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FRESH} ${COMMITTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR
    "${COMMITTED} is out of date with ${DESCRIPTION} or with bmpgen.\n"
    "Regenerate it and commit the result:\n"
    "  cmake --build <build dir> --target background_bmp\n"
    "(or run: bmpgen ${DESCRIPTION} ${COMMITTED})")
endif()
file(REMOVE ${FRESH})
