# Draws the icons afresh into FRESH_DIR and fails unless each equals its committed copy
# in COMMITTED_DIR byte for byte.
file(REMOVE_RECURSE ${FRESH_DIR})
file(MAKE_DIRECTORY ${FRESH_DIR})
execute_process(COMMAND ${GENERATOR} ${DESCRIPTION} ${FRESH_DIR} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "icongen could not draw ${DESCRIPTION}")
endif()
file(GLOB fresh RELATIVE ${FRESH_DIR} ${FRESH_DIR}/*.png)
file(GLOB committed RELATIVE ${COMMITTED_DIR} ${COMMITTED_DIR}/*.png)
if(NOT fresh STREQUAL committed)
  message(FATAL_ERROR "icongen draws [${fresh}] but packaging/icons holds [${committed}]")
endif()
foreach(name ${fresh})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FRESH_DIR}/${name} ${COMMITTED_DIR}/${name}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR
      "packaging/icons/${name} is out of date with packaging/icon.txt or icongen.\n"
      "Redraw the icons and commit them: cmake --build <build dir> --target icons")
  endif()
endforeach()
file(REMOVE_RECURSE ${FRESH_DIR})
