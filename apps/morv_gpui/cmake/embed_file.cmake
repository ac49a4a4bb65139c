# morv_embed_file(<input> <output header> <symbol>): writes a header with
# the file's bytes as `inline constexpr unsigned char <symbol>[]`, at
# configure time; the input is a configure dependency.
function(morv_embed_file input output symbol)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  file(WRITE "${output}.tmp"
    "// Generated from ${input}; do not edit.\n#pragma once\n\n"
    "inline constexpr unsigned char ${symbol}[] = {\n${bytes}\n};\n")
  file(COPY_FILE "${output}.tmp" "${output}" ONLY_IF_DIFFERENT)
endfunction()
