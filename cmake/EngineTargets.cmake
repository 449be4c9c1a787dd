# Settings shared by every target of the project.

add_library(EngineOptions INTERFACE)
add_library(Engine::Options ALIAS EngineOptions)
# Public headers are "Engine/<Library>/X.h", on every target's path. A
# library's private headers are "<Library>/X.h" below src/: src/ is on the
# path of the libraries there and of the tests only, so a public header that
# includes a private one fails to build in a program (and the layering check
# refuses it).
target_include_directories(EngineOptions INTERFACE ${PROJECT_SOURCE_DIR}/include)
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
    if(CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/src/${name}")
        target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    endif()
    target_link_libraries(${name} PUBLIC Engine::Options ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
