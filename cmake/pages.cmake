# The pages in frontend/ are built into the build tree and carried inside reelvane_core, so both
# executables serve them with nothing beside the executable. `npm ci` runs again only when the
# lock file changes; the production build whenever a source of the pages changes. With
# REELVANE_PAGES off (the fuzz build), or before frontend/ exists, a tiny placeholder is embedded.

if(REELVANE_FUZZ)
    set(pages_default OFF)
else()
    set(pages_default ON)
endif()
option(REELVANE_PAGES "Build the pages in frontend/ (needs Node and npm) and embed them" ${pages_default})

set(pages_root "${CMAKE_CURRENT_SOURCE_DIR}/frontend")
set(pages_build "${CMAKE_CURRENT_BINARY_DIR}/pages")
# Ninja makes the folders of a command's outputs; Makefiles do not, and the stamps land here.
file(MAKE_DIRECTORY "${pages_build}")
set(pages_generated "${pages_build}/pages_embedded.cpp")
set(pages_embed_script "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedPages.cmake")

find_program(REELVANE_GZIP gzip REQUIRED)
find_program(REELVANE_BROTLI brotli)
if(NOT REELVANE_BROTLI)
    message(STATUS "brotli not found: the pages are embedded with gzip only")
    set(REELVANE_BROTLI "")
endif()

if(REELVANE_PAGES AND NOT EXISTS "${pages_root}/package.json")
    message(STATUS "frontend/package.json not found: embedding the placeholder page")
    set(pages_from_frontend OFF)
else()
    set(pages_from_frontend ${REELVANE_PAGES})
endif()

if(pages_from_frontend)
    find_program(REELVANE_NPM npm)
    if(NOT REELVANE_NPM)
        message(FATAL_ERROR "npm not found: the pages need Node 20 or later and npm "
                            "(bash scripts/install-deps.sh), or configure with -DREELVANE_PAGES=OFF")
    endif()
    set(pages_site "${pages_build}/site")
    file(GLOB_RECURSE pages_sources CONFIGURE_DEPENDS
         "${pages_root}/app/*" "${pages_root}/src/*" "${pages_root}/public/*"
         "${pages_root}/scripts/*")
    file(GLOB pages_top CONFIGURE_DEPENDS
         "${pages_root}/*.json" "${pages_root}/*.ts" "${pages_root}/*.js" "${pages_root}/*.mjs"
         "${pages_root}/*.html" "${pages_root}/.npmrc")
    list(FILTER pages_sources EXCLUDE REGEX "\\.(test|spec)\\.[jt]sx?$")

    add_custom_command(OUTPUT "${pages_build}/npm-ci.stamp"
        COMMAND "${REELVANE_NPM}" ci --no-audit --no-fund --loglevel=error
        COMMAND "${CMAKE_COMMAND}" -E touch "${pages_build}/npm-ci.stamp"
        DEPENDS "${pages_root}/package-lock.json"
        WORKING_DIRECTORY "${pages_root}"
        COMMENT "Installing the packages of the pages (npm ci)"
        VERBATIM)
    add_custom_command(OUTPUT "${pages_build}/site.stamp"
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${pages_site}"
        COMMAND "${CMAKE_COMMAND}" -E env "REELVANE_PAGES_OUT=${pages_site}"
                "${REELVANE_NPM}" run --silent build
        COMMAND "${CMAKE_COMMAND}" -E touch "${pages_build}/site.stamp"
        DEPENDS "${pages_build}/npm-ci.stamp" ${pages_sources} ${pages_top}
        WORKING_DIRECTORY "${pages_root}"
        COMMENT "Building the pages"
        VERBATIM)
    set(pages_site_stamp "${pages_build}/site.stamp")
else()
    set(pages_site "${CMAKE_CURRENT_SOURCE_DIR}/cmake/pages-placeholder")
    file(GLOB pages_site_stamp CONFIGURE_DEPENDS "${pages_site}/*")
endif()

add_custom_command(OUTPUT "${pages_build}/embed.stamp"
    BYPRODUCTS "${pages_generated}"
    COMMAND "${CMAKE_COMMAND}" "-DSITE_DIR=${pages_site}" "-DOUT_DIR=${pages_build}"
            "-DGZIP=${REELVANE_GZIP}" "-DBROTLI=${REELVANE_BROTLI}"
            "-DSTAMP=${pages_build}/embed.stamp" -P "${pages_embed_script}"
    DEPENDS "${pages_embed_script}" ${pages_site_stamp}
    COMMENT "Compressing and embedding the pages"
    VERBATIM)
add_custom_target(reelvane_pages DEPENDS "${pages_build}/embed.stamp")
