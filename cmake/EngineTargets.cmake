# Settings shared by every target of the project.

add_library(EngineOptions INTERFACE)
add_library(Engine::Options ALIAS EngineOptions)
# Public headers are "Engine/<Library>/X.h"; a library's private headers are
# "<Library>/X.h" below src/, reached by its own sources and the tests.
target_include_directories(EngineOptions INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(EngineOptions INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0601 WINVER=0x0601
    __USE_MINGW_ANSI_STDIO=1)
target_compile_options(EngineOptions INTERFACE
    -Wall -Wextra -Wno-unknown-pragmas)

# ashgrove_library(Name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per code folder, reached as Engine::Name.
function(ashgrove_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    add_library(Engine::${name} ALIAS ${name})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Engine::Options ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
