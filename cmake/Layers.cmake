# One static library per folder of cmake/layers.txt, linked to the libraries
# of the folders the table lets it include. A folder's sources are globbed, so
# a new file lands in its folder's library by itself; a folder without sources
# is an interface library. Scripts in <folder>/js/*.js are compiled into the
# folder's library (namespace larkspan::scripts_data).
#
#   larkspan_layer_target(<out-var> <folder>)   the library name of a folder
#   larkspan_add_layers(<table>)                defines every library of the table

function(larkspan_layer_target out_var folder)
    if(folder STREQUAL "platform/gtk")
        set(${out_var} larkspan_gtk PARENT_SCOPE)
    elseif(folder STREQUAL "src")
        set(${out_var} larkspan_app PARENT_SCOPE)
    else()
        string(REPLACE "/" "_" name "${folder}")
        set(${out_var} "larkspan_${name}" PARENT_SCOPE)
    endif()
endfunction()

function(larkspan_add_layers table)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
    file(STRINGS "${table}" lines)
    set(all_targets)
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*(#|$)")
            continue()
        endif()
        if(NOT line MATCHES "^([a-z_/]+):[ \t]*(.*)$")
            message(FATAL_ERROR "${table}: cannot read the line '${line}'")
        endif()
        set(folder "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "[ \t]+" ";" uses "${CMAKE_MATCH_2}")
        list(FILTER uses EXCLUDE REGEX "^$")
        larkspan_layer_target(target "${folder}")

        # Only the folder's own files: platform's glob leaves out platform/gtk.
        file(GLOB sources CONFIGURE_DEPENDS "${LARKSPAN_SOURCE_DIR}/${folder}/*.cpp")
        if(folder STREQUAL "src")
            # main.cpp and the variants belong to each executable (App.cmake).
            list(REMOVE_ITEM sources "${LARKSPAN_SOURCE_DIR}/src/main.cpp")
        endif()
        file(GLOB scripts CONFIGURE_DEPENDS "${LARKSPAN_SOURCE_DIR}/${folder}/js/*.js")
        if(scripts)
            set(entries)
            foreach(script IN LISTS scripts)
                get_filename_component(stem "${script}" NAME_WE)
                string(MAKE_C_IDENTIFIER "${stem}_js" symbol)
                list(APPEND entries "${symbol}=${script}")
            endforeach()
            string(MAKE_C_IDENTIFIER "${folder}" stem)
            set(generated "${CMAKE_BINARY_DIR}/generated/${stem}_scripts_data.cpp")
            larkspan_embed_files(OUTPUT "${generated}" NAMESPACE larkspan::scripts_data
                                 FILES ${entries})
            list(APPEND sources "${generated}")
        endif()

        set(deps)
        foreach(use IN LISTS uses)
            larkspan_layer_target(dep "${use}")
            list(APPEND deps "${dep}")
        endforeach()
        if(sources)
            add_library(${target} STATIC ${sources})
            target_include_directories(${target} PUBLIC "${LARKSPAN_SOURCE_DIR}")
            target_link_libraries(${target} PUBLIC ${deps} PRIVATE larkspan_warnings)
        else()
            add_library(${target} INTERFACE)
            target_include_directories(${target} INTERFACE "${LARKSPAN_SOURCE_DIR}")
            target_link_libraries(${target} INTERFACE ${deps})
        endif()
        list(APPEND all_targets ${target})
    endforeach()
    set(LARKSPAN_LAYER_TARGETS ${all_targets} PARENT_SCOPE)
endfunction()
