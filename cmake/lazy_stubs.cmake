# cmake -DNM=... -DREADELF=... -DLIB=<shared library> -DID=<c identifier> -DOUT=<file.cpp> -P lazy_stubs.cmake
# Writes the stubs of every function that the shared library LIB exports (its
# default versions), for a program that opens LIB on the first call of one of
# them instead of at start (src/platform/lazyload/lazyload.h). x86-64 only:
# a stub is an indirect jump through its slot; a slot first points to a
# trampoline that keeps the argument registers (integer, vector and the
# vector count of variadic calls), asks the binder for the function and
# jumps on into it with the caller's stack untouched, so that any signature
# passes through unchanged. The stubs are hidden: only the program's own code
# calls them, while a shared library that needs the same library binds to
# the library itself, as before.
execute_process(COMMAND ${READELF} -d "${LIB}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
  message(FATAL_ERROR "${LIB} has no SONAME")
endif()
set(soname "${CMAKE_MATCH_1}")
execute_process(COMMAND ${NM} -D --defined-only --format=posix "${LIB}"
                OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(names "")
foreach(line IN LISTS lines)
  # name, or name@@VERSION (the default one); name@VERSION is an older
  # version that only programs linked against it use.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)(@@[^ ]+)? [Ti] ")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(REMOVE_ITEM names _init _fini)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "${LIB} exports no function")
endif()

set(p ".Lzez_lazy_${ID}")
set(text "")
set(firsts "")
set(slots "")
set(blob "")
set(i 0)
foreach(n IN LISTS names)
  math(EXPR off "${i} * 8")
  string(APPEND text
    "    .globl ${n}\n    .hidden ${n}\n    .type ${n}, @function\n    .p2align 4\n${n}:\n    endbr64\n"
    "    jmp *${p}_slots+${off}(%rip)\n    .size ${n}, .-${n}\n")
  string(APPEND firsts "${p}_first_${i}:\n    endbr64\n    pushq $${i}\n    jmp ${p}_common\n")
  string(APPEND slots "    .quad ${p}_first_${i}\n")
  string(APPEND blob "    .asciz \"${n}\"\n")
  math(EXPR i "${i} + 1")
endforeach()

set(asm "    .text\n${text}${firsts}")
# Entered with the index pushed over the caller's return address.
string(APPEND asm
  "${p}_common:\n"
  "    pushq %rbp\n    movq %rsp, %rbp\n"
  "    pushq %rdi\n    pushq %rsi\n    pushq %rdx\n    pushq %rcx\n"
  "    pushq %r8\n    pushq %r9\n    pushq %rax\n    pushq %r10\n"
  "    subq $136, %rsp\n")
foreach(x RANGE 7)
  math(EXPR off "${x} * 16")
  string(APPEND asm "    movdqu %xmm${x}, ${off}(%rsp)\n")
endforeach()
string(APPEND asm
  "    leaq ${p}_library(%rip), %rdi\n    movq 8(%rbp), %rsi\n"
  "    call zez_lazy_bind@PLT\n    movq %rax, %r11\n")
foreach(x RANGE 7)
  math(EXPR off "${x} * 16")
  string(APPEND asm "    movdqu ${off}(%rsp), %xmm${x}\n")
endforeach()
string(APPEND asm
  "    addq $136, %rsp\n"
  "    popq %r10\n    popq %rax\n    popq %r9\n    popq %r8\n"
  "    popq %rcx\n    popq %rdx\n    popq %rsi\n    popq %rdi\n"
  "    popq %rbp\n    addq $8, %rsp\n    jmp *%r11\n")
string(APPEND asm
  "    .data\n    .p2align 3\n${p}_slots:\n${slots}"
  "    .section .rodata\n${p}_names:\n${blob}${p}_soname:\n    .asciz \"${soname}\"\n"
  # The binder's view: yd::lazyload::Library.
  "    .section .data.rel.local,\"aw\"\n    .p2align 3\n${p}_library:\n"
  "    .quad ${p}_soname\n    .quad ${p}_names\n    .quad ${p}_slots\n    .quad ${count}\n    .quad 0\n"
  "    .text\n")

string(REPLACE "\\" "\\\\" asm "${asm}")
string(REPLACE "\"" "\\\"" asm "${asm}")
string(REPLACE "\n" "\\n\"\n\"" asm "${asm}")
file(WRITE "${OUT}.new"
  "// Generated from ${LIB} (${soname}, ${count} functions) by cmake/lazy_stubs.cmake.\n"
  "#if !defined(__x86_64__)\n#error \"the lazy library stubs are written for x86-64\"\n#endif\n"
  "asm(\"${asm}\");\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
