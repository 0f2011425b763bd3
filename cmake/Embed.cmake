# embed_binary(TARGET SYMBOL FILE): compiles FILE into TARGET as
#   const unsigned char SYMBOL[];  const int32_t SYMBOLSize;
# declared in the generated header "embedded/SYMBOL.h" (include it; never write the
# declarations by hand). The bytes are an initialised array in the program; nothing
# is read at run time. The array is built as an object library in the calling
# folder, so the rule that generates it may live in any tool folder.
# ${CMAKE_BINARY_DIR} is on the include path of veldrune_core and all it links.
function(embed_binary target symbol file)
  set(dir ${CMAKE_BINARY_DIR}/embedded)
  set(out ${dir}/${symbol}.cpp)
  set(header ${dir}/${symbol}.h)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(
    OUTPUT ${out} ${header}
    COMMAND embed ${file} ${symbol} ${out} ${header}
    DEPENDS embed ${file}
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  add_custom_target(embedded_${symbol}_files DEPENDS ${out} ${header})
  add_library(embedded_${symbol} OBJECT ${out})
  add_dependencies(embedded_${symbol} embedded_${symbol}_files)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:embedded_${symbol}>)
  # The header exists before any of the target's own sources compile.
  add_dependencies(${target} embedded_${symbol}_files)
endfunction()
