# Writes OUTPUT, a C++ source whose function FUNCTION (in NAMESPACE, declared in HEADER) gives the
# bytes of INPUT as a std::string_view, pulled into the object file by the assembler's .incbin.
# The file's hash is part of the generated text, so a changed file always changes the source (a
# compiler cache sees the source, not the bytes it pulls in). Run with cmake -P at build time.
cmake_minimum_required(VERSION 3.25)

file(SHA256 "${INPUT}" hash)
file(SIZE "${INPUT}" size)
string(REPLACE "\\" "\\\\\\\\" path "${INPUT}")
string(REPLACE "\"" "\\\\\\\"" path "${path}")
string(MAKE_C_IDENTIFIER "reelvane_text_${FUNCTION}" sym)

file(WRITE "${OUTPUT}.tmp" "// Generated at build time; do not edit. Content hash ${hash}.
#include \"${HEADER}\"

__asm__(\".pushsection .rodata.${sym},\\\"a\\\",@progbits\\n.globl ${sym}\\n.hidden ${sym}\\n${sym}:\\n.incbin \\\"${path}\\\"\\n.byte 0\\n.popsection\\n\");

extern \"C\" const char ${sym}[];

namespace ${NAMESPACE} {

std::string_view ${FUNCTION}() {
    return {${sym}, ${size}};
}

} // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
