# What an installed copy holds and the Debian package made of it (scripts/package.sh runs CPack):
# the executables, the menu entry, the icon as SVG and as PNGs rasterised from it, the AppStream
# metainfo and the man pages.
include(GNUInstallDirs)

set(package_source "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set(package_build "${CMAKE_CURRENT_BINARY_DIR}/packaging")
set(REELVANE_APP_ID "app.reelvane.Reelvane")
file(MAKE_DIRECTORY "${package_build}")

# The release date is the commit's, so the metainfo does not change between builds of one commit.
set(REELVANE_RELEASE_DATE "")
if(GIT_FOUND AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/.git")
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
                    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                    OUTPUT_VARIABLE REELVANE_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
endif()
if(REELVANE_RELEASE_DATE STREQUAL "")
    string(TIMESTAMP REELVANE_RELEASE_DATE "%Y-%m-%d" UTC)
endif()
configure_file("${package_source}/${REELVANE_APP_ID}.metainfo.xml.in"
               "${package_build}/${REELVANE_APP_ID}.metainfo.xml" @ONLY)

set(package_outputs "")
find_program(REELVANE_RSVG rsvg-convert)
set(REELVANE_ICON_SIZES 48 64 128 256 512)
if(REELVANE_RSVG)
    foreach(size ${REELVANE_ICON_SIZES})
        set(png "${package_build}/icons/${size}/${REELVANE_APP_ID}.png")
        add_custom_command(OUTPUT "${png}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${package_build}/icons/${size}"
            COMMAND "${REELVANE_RSVG}" -w ${size} -h ${size} -o "${png}" "${package_source}/reelvane.svg"
            DEPENDS "${package_source}/reelvane.svg"
            VERBATIM)
        list(APPEND package_outputs "${png}")
        install(FILES "${png}"
                DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
    endforeach()
else()
    message(STATUS "rsvg-convert not found: installing the SVG icon only (apt install librsvg2-bin)")
endif()

# Debian keeps man pages compressed.
file(GLOB REELVANE_MAN_PAGES CONFIGURE_DEPENDS "${package_source}/man/*.1")
foreach(page ${REELVANE_MAN_PAGES})
    get_filename_component(name "${page}" NAME)
    set(gz "${package_build}/man/${name}.gz")
    add_custom_command(OUTPUT "${gz}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${package_build}/man"
        COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" "${page}" "${gz}"
        DEPENDS "${page}"
        VERBATIM)
    list(APPEND package_outputs "${gz}")
    install(FILES "${gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
add_custom_target(reelvane_package_files ALL DEPENDS ${package_outputs})

install(TARGETS reelvane-server reelvane-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(TARGET reelvane)
    install(TARGETS reelvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
install(FILES "${package_source}/${REELVANE_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${package_build}/${REELVANE_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${package_source}/reelvane.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${REELVANE_APP_ID}.svg")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Reelvane")
set(CPACK_PACKAGE_CONTACT "Reelvane <reelvane@releases.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "sends prompts to AI video and image gateways and follows every job")
# CPack puts the summary on the first line itself; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reelvane sends prompts to remote AI video and image generation gateways, follows\n\
every job until it is done, downloads the results into local folders and shows\n\
each task live, in a window (reelvane) or in a browser (reelvane-server).\n\
reelvane-cli drives a running program from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://releases.example.com/reelvane")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
