# embed_binary(TARGET SYMBOL FILE): compiles FILE into TARGET as
#   extern const unsigned char SYMBOL[];  extern const int32_t SYMBOLSize;
# The bytes are an initialised array in the program; nothing is read at run time.
# The array is built as an object library in the calling folder, so the rule that
# generates it may live in any tool folder.
function(embed_binary target symbol file)
  set(out ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/embedded)
  add_custom_command(
    OUTPUT ${out}
    COMMAND embed ${file} ${symbol} ${out}
    DEPENDS embed ${file}
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  add_library(embedded_${symbol} OBJECT ${out})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:embedded_${symbol}>)
endfunction()
