# Compresses every file of the frontend directories with brotli and embeds them
# as the asset table of one application variant.
#
#   larkspan_embed_assets(OUTPUT <cpp> DIRS <dir> ...)
#
# Later directories win when two hold the same relative path.
find_program(BROTLI_EXECUTABLE brotli REQUIRED)

function(larkspan_embed_assets)
    cmake_parse_arguments(ARG "" "OUTPUT" "DIRS" ${ARGN})
    set(inputs)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*")
        list(APPEND inputs ${files})
    endforeach()
    add_custom_command(
        OUTPUT "${ARG_OUTPUT}"
        COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${ARG_OUTPUT}" "-DDIRS=${ARG_DIRS}"
                "-DBROTLI=${BROTLI_EXECUTABLE}" -P "${LARKSPAN_CMAKE_DIR}/AssetsScript.cmake"
        DEPENDS ${inputs} "${LARKSPAN_CMAKE_DIR}/AssetsScript.cmake"
        COMMENT "Compressing frontend assets"
        VERBATIM)
endfunction()
