# Application variants: the shared libraries plus a small generated source
# carrying the start URL and the embedded frontend.

#   larkspan_variant_sources(<out-var> <name> START_URL <url> FRONTEND_DIRS <dir> ...
#                            [MOCK_CAPTURE_DEVICES])
# MOCK_CAPTURE_DEVICES gives the web engine a fake camera and microphone (test builds only).
function(larkspan_variant_sources out_var name)
    cmake_parse_arguments(ARG "MOCK_CAPTURE_DEVICES" "START_URL" "FRONTEND_DIRS" ${ARGN})
    set(gen "${CMAKE_BINARY_DIR}/generated/${name}")
    string(JOIN ":" frontend_text ${ARG_FRONTEND_DIRS})
    set(LARKSPAN_VARIANT_START_URL "${ARG_START_URL}")
    set(LARKSPAN_VARIANT_FRONTEND "${frontend_text}")
    if(ARG_MOCK_CAPTURE_DEVICES)
        set(LARKSPAN_VARIANT_MOCK_CAPTURE true)
    else()
        set(LARKSPAN_VARIANT_MOCK_CAPTURE false)
    endif()
    configure_file("${LARKSPAN_CMAKE_DIR}/build_settings.cpp.in" "${gen}/build_settings.cpp" @ONLY)
    larkspan_embed_assets(OUTPUT "${gen}/asset_data.cpp" DIRS ${ARG_FRONTEND_DIRS})
    set(${out_var} "${gen}/build_settings.cpp" "${gen}/asset_data.cpp" PARENT_SCOPE)
endfunction()

#   larkspan_add_app(<target> START_URL <url> FRONTEND_DIRS <dir> ...
#                    [VARIANT_SOURCES <file> ...] [MOCK_CAPTURE_DEVICES])
# VARIANT_SOURCES define the hooks of src/variant.hpp; the default is the
# product's, which adds nothing.
function(larkspan_add_app target)
    cmake_parse_arguments(APP "MOCK_CAPTURE_DEVICES" "START_URL" "FRONTEND_DIRS;VARIANT_SOURCES"
                          ${ARGN})
    if(NOT APP_VARIANT_SOURCES)
        set(APP_VARIANT_SOURCES "${LARKSPAN_SOURCE_DIR}/src/variants/product.cpp")
    endif()
    set(mock_capture)
    if(APP_MOCK_CAPTURE_DEVICES)
        set(mock_capture MOCK_CAPTURE_DEVICES)
    endif()
    larkspan_variant_sources(sources ${target}
        START_URL "${APP_START_URL}" FRONTEND_DIRS ${APP_FRONTEND_DIRS} ${mock_capture})
    add_executable(${target} "${LARKSPAN_SOURCE_DIR}/src/main.cpp" ${sources} ${APP_VARIANT_SOURCES})
    target_link_libraries(${target} PRIVATE larkspan_app larkspan_warnings)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
