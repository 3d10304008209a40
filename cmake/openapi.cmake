# The local API's OpenAPI description (src/api/openapi/openapi.json) is carried inside
# reelvane_core and served at /api/openapi.json.
set(openapi_source "${CMAKE_CURRENT_SOURCE_DIR}/src/api/openapi/openapi.json")
set(openapi_generated "${CMAKE_CURRENT_BINARY_DIR}/openapi/openapi_embedded.cpp")
add_custom_command(OUTPUT "${openapi_generated}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${openapi_source}" "-DOUTPUT=${openapi_generated}"
            "-DHEADER=api/openapi/openapi_document.h" "-DNAMESPACE=reelvane::api::openapi"
            "-DFUNCTION=document" -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedText.cmake"
    DEPENDS "${openapi_source}" "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedText.cmake"
    COMMENT "Embedding the OpenAPI description"
    VERBATIM)
