# The version, build time and commit compiled into src/version/version.cpp. The build time is
# taken again only when the commit changes, so re-running CMake does not relink everything.
set(REELVANE_GIT_COMMIT "unknown")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE commit_rc ERROR_QUIET)
    if(commit_rc EQUAL 0 AND NOT commit STREQUAL "")
        set(REELVANE_GIT_COMMIT ${commit})
    endif()
endif()
if(NOT DEFINED CACHE{REELVANE_STAMPED_COMMIT} OR NOT REELVANE_STAMPED_COMMIT STREQUAL REELVANE_GIT_COMMIT)
    string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S" UTC)
    set(REELVANE_STAMPED_COMMIT ${REELVANE_GIT_COMMIT} CACHE INTERNAL "")
    set(REELVANE_BUILD_TIME ${stamp} CACHE INTERNAL "")
endif()
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/version/version.cpp PROPERTIES
    COMPILE_DEFINITIONS "REELVANE_VERSION=\"v${PROJECT_VERSION}\";REELVANE_BUILD_TIME=\"${REELVANE_BUILD_TIME}\";REELVANE_GIT_COMMIT=\"${REELVANE_GIT_COMMIT}\"")
