# Programs that make content on the build machine (tools/host). The cross
# compiler cannot build them, so they get a native build tree of their own
# inside this one, rebuilt as part of every build.

include(ExternalProject)

set(ASHGROVE_HOST_BUILD ${PROJECT_BINARY_DIR}/host)
set(ASHGROVE_FONTGEN ${ASHGROVE_HOST_BUILD}/fontgen/fontgen)
set(ASHGROVE_FRONTENDART ${ASHGROVE_HOST_BUILD}/frontendart/frontendart)
set(ASHGROVE_PACKGEN ${ASHGROVE_HOST_BUILD}/packgen/packgen)
set(ASHGROVE_PACKFUZZ ${ASHGROVE_HOST_BUILD}/packfuzz/packfuzz)
set(ASHGROVE_LUAFUZZ ${ASHGROVE_HOST_BUILD}/luafuzz/luafuzz)
set(ASHGROVE_TONEGEN ${ASHGROVE_HOST_BUILD}/tonegen/tonegen)
set(ASHGROVE_KEYBITMAP ${ASHGROVE_HOST_BUILD}/keybitmap/keybitmap)
set(ASHGROVE_TEXGEN ${ASHGROVE_HOST_BUILD}/texgen/texgen)
set(ASHGROVE_TEXGEN_TESTS ${ASHGROVE_HOST_BUILD}/texgen/texgen_tests)
set(ASHGROVE_SCENEGEN ${ASHGROVE_HOST_BUILD}/scenegen/scenegen)
set(ASHGROVE_SCENEGEN_TESTS ${ASHGROVE_HOST_BUILD}/scenegen/scenegen_tests)

ExternalProject_Add(host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/host
    BINARY_DIR ${ASHGROVE_HOST_BUILD}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DASHGROVE_PROTOBUF_VERSION=${ASHGROVE_PROTOBUF_VERSION}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ASHGROVE_FONTGEN} ${ASHGROVE_FRONTENDART} ${ASHGROVE_PACKGEN} ${ASHGROVE_PACKFUZZ} ${ASHGROVE_LUAFUZZ}
        ${ASHGROVE_TONEGEN} ${ASHGROVE_KEYBITMAP}
        ${ASHGROVE_TEXGEN} ${ASHGROVE_TEXGEN_TESTS} ${ASHGROVE_SCENEGEN} ${ASHGROVE_SCENEGEN_TESTS}
    USES_TERMINAL_BUILD ON)
