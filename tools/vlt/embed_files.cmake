# Writes the files FILES (paths relative to BASE, separated by '|') into
# OUTPUT as a C++ table of {path, bytes, size}, for `vlt new`.
# Usage: cmake -DBASE=dir -DFILES="a|b/c" -DOUTPUT=file.cpp -P embed_files.cmake
string(REPLACE "|" ";" files "${FILES}")
set(body "")
set(table "")
set(n 0)
foreach(relative ${files})
  file(READ ${BASE}/${relative} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char file${n}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${relative}\", file${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the sample report's sources; edit those instead.\n"
  "#include \"vlt/sample_sources.h\"\n\nnamespace vlt {\n\nnamespace {\n\n${body}\n} // namespace\n\n"
  "const SampleSource SampleSources[] = {\n${table}};\n"
  "const std::size_t SampleSourceCount = ${n};\n\n} // namespace vlt\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
