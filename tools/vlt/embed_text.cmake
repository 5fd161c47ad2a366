# Writes the text of INPUT into OUTPUT as a C++ raw string literal.
# Usage: cmake -DINPUT=file.txt -DOUTPUT=file.inc -P embed_text.cmake
file(READ ${INPUT} text)
string(FIND "${text}" ")vlt_embedded\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT}: holds the embedding delimiter")
endif()
file(WRITE ${OUTPUT}.tmp "R\"vlt_embedded(${text})vlt_embedded\"\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
