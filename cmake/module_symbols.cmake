# cmake -DNM=... -DMODULE=... -DOUT_LD=... -DOUT_DYN=... -P module_symbols.cmake
# The symbols a module takes from the program that opens it: those it leaves
# undefined (the program must hold them: a linker script of EXTERNs pulls
# their objects out of the static libraries) and the shared ones it defines
# weakly (inline functions and their statics, vtables: the program's copy,
# where it has one, is the one both use). Both are put in the program's dynamic symbol table by
# the dynamic list. Versioned names belong to shared libraries and are left
# to them. The files change only when the list does, so that the programs
# are relinked only then.
execute_process(COMMAND ${NM} -D --format=posix ${MODULE}
                OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${table}")
# Weak references (w) are the C run-time's own, which may stay unresolved.
set(needed "")
set(shared "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ @]+) U( |$)")
    list(APPEND needed "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ @]+) [WVu]( |$)")
    list(APPEND shared "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(ld "/* Generated from ${MODULE}: the symbols it takes from the program. */\n")
set(dyn "{\n")
foreach(s IN LISTS needed)
  string(APPEND ld "EXTERN(${s})\n")
endforeach()
foreach(s IN LISTS needed shared)
  string(APPEND dyn "  ${s};\n")
endforeach()
string(APPEND dyn "};\n")
file(WRITE ${OUT_LD}.new "${ld}")
file(WRITE ${OUT_DYN}.new "${dyn}")
file(COPY_FILE ${OUT_LD}.new ${OUT_LD} ONLY_IF_DIFFERENT)
file(COPY_FILE ${OUT_DYN}.new ${OUT_DYN} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT_LD}.new ${OUT_DYN}.new)
