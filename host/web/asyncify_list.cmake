# Writes the names of the functions defined in FILES (libraries and objects,
# separated by |), one a line, as the list of functions Asyncify instruments
# (-sASYNCIFY_ONLY=@OUTPUT). Names are demangled as the wasm's name section
# gives them.
string(REPLACE "|" ";" files "${FILES}")
execute_process(
  COMMAND ${NM} --defined-only --demangle ${files}
  OUTPUT_VARIABLE symbols
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${FILES}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
# main as the program sees it, and the wrappers that call it.
set(names "main" "__main_argc_argv" "__original_main")
# The standard library's templates made for our types cannot wait, except
# std::function's calls into our own code; nor can static constructors.
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ [TtWw] (.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "^std::" AND NOT name MATCHES "^std::__2::__function::")
      continue()
    endif()
    if(name MATCHES "^(_GLOBAL__sub_I_|__cxx_global_)")
      continue()
    endif()
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names "\n" text)
file(WRITE ${OUTPUT} "${text}\n")
