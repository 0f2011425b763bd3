# Runs contentc on the good fixture content with one fault case laid over it and
# passes only if the tool refuses the content with the case's expected message.
#   TOOL: contentc   GOOD: the good content folder   CASE: the fault case folder
#   WORK: a scratch folder
# A case folder holds the files it replaces (same layout as a content folder),
# expected.txt (text the error output must contain) and optionally remove.txt
# (files of the good content to delete, one a line).
file(REMOVE_RECURSE ${WORK})
file(COPY ${GOOD}/ DESTINATION ${WORK})
file(GLOB_RECURSE case_files RELATIVE ${CASE} ${CASE}/*)
foreach(f ${case_files})
  if(f STREQUAL "expected.txt")
    continue()
  elseif(f STREQUAL "remove.txt")
    file(STRINGS ${CASE}/remove.txt removed)
    foreach(r ${removed})
      file(REMOVE ${WORK}/${r})
    endforeach()
  else()
    file(COPY_FILE ${CASE}/${f} ${WORK}/${f})
  endif()
endforeach()

file(READ ${CASE}/expected.txt expected)
string(STRIP "${expected}" expected)
execute_process(COMMAND ${TOOL} ${WORK} ${WORK}/out.cpp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "contentc accepted the faulty content; expected: ${expected}")
endif()
if(EXISTS ${WORK}/out.cpp)
  message(FATAL_ERROR "contentc wrote its output despite the fault")
endif()
string(FIND "${err}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "expected the message\n  ${expected}\nbut contentc said\n${err}")
endif()
