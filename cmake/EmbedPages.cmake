# Writes OUT_DIR/pages_embedded.cpp: every file of SITE_DIR, plain and compressed (gzip -9, and
# brotli when BROTLI names the tool), pulled into the object file by the assembler's .incbin, with
# a table of paths, sizes and content hashes for the page server. Compressed forms that are not
# smaller than the file are left out. Run with cmake -P at build time:
#   cmake -DSITE_DIR=... -DOUT_DIR=... -DGZIP=gzip [-DBROTLI=brotli] [-DSTAMP=...] -P EmbedPages.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SITE_DIR}")
    message(FATAL_ERROR "no pages folder at ${SITE_DIR}")
endif()
set(blob_dir "${OUT_DIR}/compressed")
file(MAKE_DIRECTORY "${blob_dir}")

# Compresses FILE with the given command into blob_dir, named after the content hash so that an
# unchanged file is not compressed again. Sets VAR to the blob's path, or empty when it is not
# smaller than the original.
function(compressed var file hash suffix size)
    set(blob "${blob_dir}/${hash}.${suffix}")
    if(NOT EXISTS "${blob}")
        execute_process(COMMAND ${ARGN} "${file}" OUTPUT_FILE "${blob}.tmp" RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "${ARGN} failed on ${file}")
        endif()
        file(RENAME "${blob}.tmp" "${blob}")
    endif()
    file(SIZE "${blob}" blob_size)
    if(blob_size LESS size)
        set(${var} "${blob}" PARENT_SCOPE)
    else()
        set(${var} "" PARENT_SCOPE)
    endif()
endfunction()

function(asm_path var path)
    string(REPLACE "\\" "\\\\\\\\" path "${path}")
    string(REPLACE "\"" "\\\\\\\"" path "${path}")
    set(${var} "${path}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SITE_DIR}" "${SITE_DIR}/*")
list(SORT files)

set(asm "")
set(decls "")
set(rows "")
set(index 0)
foreach(rel IN LISTS files)
    set(file "${SITE_DIR}/${rel}")
    file(SIZE "${file}" size)
    file(SHA256 "${file}" hash)
    compressed(gz "${file}" "${hash}" gz "${size}" "${GZIP}" -9 -n -c)
    set(br "")
    if(BROTLI)
        compressed(br "${file}" "${hash}" br "${size}" "${BROTLI}" -q 11 -c)
    endif()

    set(forms "")
    foreach(form plain gz br)
        if(form STREQUAL "plain")
            set(source "${file}")
            set(form_size ${size})
        else()
            set(source "${${form}}")
            if(source STREQUAL "")
                string(APPEND forms ", {}")
                continue()
            endif()
            file(SIZE "${source}" form_size)
        endif()
        set(sym "reelvane_page_${index}_${form}")
        asm_path(quoted "${source}")
        string(APPEND asm "    \".globl ${sym}\\n.hidden ${sym}\\n${sym}:\\n.incbin \\\"${quoted}\\\"\\n\"\n")
        string(APPEND decls "extern const char ${sym}[];\n")
        string(APPEND forms ", {${sym}, ${form_size}}")
    endforeach()
    string(SUBSTRING "${hash}" 0 20 short_hash)
    # The hash is part of the text, so a changed file always changes this source.
    string(APPEND rows "        {\"${rel}\"${forms}, \"${short_hash}\"},\n")
    math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUT_DIR}/pages_embedded.cpp.tmp" "// Generated at build time from the built pages; do not edit.
#include \"api/pages/embedded_pages.h\"

__asm__(\".pushsection .rodata.reelvane_pages,\\\"a\\\",@progbits\\n.balign 16\\n\"
${asm}    \".popsection\\n\");

extern \"C\" {
${decls}}

namespace reelvane::api::pages {

std::span<const EmbeddedFile> embeddedFiles() {
    static const EmbeddedFile files[] = {
${rows}        {},
    };
    return {files, std::size(files) - 1};
}

} // namespace reelvane::api::pages
")
file(COPY_FILE "${OUT_DIR}/pages_embedded.cpp.tmp" "${OUT_DIR}/pages_embedded.cpp" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_DIR}/pages_embedded.cpp.tmp")
if(STAMP)
    file(TOUCH "${STAMP}")
endif()
