# dorvik_add_library(<target> DEPENDS <libs...>)
# Builds every .cpp/.h of the calling folder into one library, so that a
# folder is a layer and a wrong-way include fails to link.
function(dorvik_add_library target)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${target} ${DORVIK_LIBRARY_TYPE} ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC dorvik_options ${ARG_DEPENDS})
    dorvik_precompile_headers_for(${target} ${ARG_DEPENDS})
endfunction()
