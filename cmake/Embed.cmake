# Turns files into C++ byte arrays at build time.
#
#   larkspan_embed_files(OUTPUT <cpp> NAMESPACE <ns> FILES <name>=<path> ...)
#
# writes a source that defines, for every entry, `constexpr std::string_view <name>`
# inside namespace <ns>. The declarations live in a header written by hand.
function(larkspan_embed_files)
    cmake_parse_arguments(ARG "" "OUTPUT;NAMESPACE" "FILES" ${ARGN})
    set(names)
    set(paths)
    foreach(entry IN LISTS ARG_FILES)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 name)
        list(GET pair 1 path)
        list(APPEND names "${name}")
        list(APPEND paths "${path}")
    endforeach()
    add_custom_command(
        OUTPUT "${ARG_OUTPUT}"
        COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${ARG_OUTPUT}" "-DNAMESPACE=${ARG_NAMESPACE}"
                "-DNAMES=${names}" "-DPATHS=${paths}" -P "${LARKSPAN_CMAKE_DIR}/EmbedScript.cmake"
        DEPENDS ${paths} "${LARKSPAN_CMAKE_DIR}/EmbedScript.cmake"
        COMMENT "Embedding ${ARG_NAMESPACE}"
        VERBATIM)
endfunction()
