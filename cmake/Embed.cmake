# embed_binary(TARGET SYMBOL FILE): compiles FILE into TARGET as
#   extern const unsigned char SYMBOL[];  extern const int32_t SYMBOLSize;
# The bytes are an initialised array in the program; nothing is read at run time.
function(embed_binary target symbol file)
  set(out ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND embed ${file} ${symbol} ${out}
    DEPENDS embed ${file}
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
