# Scene packs of the tests, written by packgen at build time (never
# committed) into ASHGROVE_PACK_DIR:
#   <name>.pack          from tests/data/Scene/<name>.json
#   Large.pack           synthetic, above protobuf's default 64 MiB limit
#   Product.pack         synthetic at the product's size, and ProductHalf.pack
#   corpus/              mutated packs written by packfuzz with a fixed seed
# The target ashgrove_scene_packs makes them.

set(ASHGROVE_PACK_DIR ${PROJECT_BINARY_DIR}/packs)
file(MAKE_DIRECTORY ${ASHGROVE_PACK_DIR}/corpus)

set(_pack_source ${PROJECT_SOURCE_DIR}/tests/data/Scene)
file(GLOB _pack_descriptions CONFIGURE_DEPENDS ${_pack_source}/*.json)
file(GLOB _pack_images CONFIGURE_DEPENDS ${_pack_source}/*.png)
set(_packs)
foreach(description ${_pack_descriptions})
    get_filename_component(name ${description} NAME_WE)
    set(pack ${ASHGROVE_PACK_DIR}/${name}.pack)
    add_custom_command(OUTPUT ${pack}
        COMMAND ${ASHGROVE_PACKGEN} ${description} ${pack}
        DEPENDS host_tools ${ASHGROVE_PACKGEN} ${description} ${_pack_images}
        VERBATIM)
    list(APPEND _packs ${pack})
endforeach()

function(_synthetic_pack name scale seed)
    add_custom_command(OUTPUT ${ASHGROVE_PACK_DIR}/${name}.pack
        COMMAND ${ASHGROVE_PACKGEN} --synthetic ${scale} ${seed} ${ASHGROVE_PACK_DIR}/${name}.pack
        DEPENDS host_tools ${ASHGROVE_PACKGEN}
        VERBATIM)
endfunction()
_synthetic_pack(Large 0.4 3)
_synthetic_pack(Product 1 1)
_synthetic_pack(ProductHalf 0.5 1)
list(APPEND _packs ${ASHGROVE_PACK_DIR}/Large.pack ${ASHGROVE_PACK_DIR}/Product.pack ${ASHGROVE_PACK_DIR}/ProductHalf.pack)

# The fuzzer writes its first 200 mutations; 200 iterations are enough.
set(ASHGROVE_PACK_CORPUS_STAMP ${ASHGROVE_PACK_DIR}/corpus/stamp)
add_custom_command(OUTPUT ${ASHGROVE_PACK_CORPUS_STAMP}
    COMMAND ${ASHGROVE_PACKFUZZ} 200 20 ${ASHGROVE_PACK_DIR}/corpus
        ${ASHGROVE_PACK_DIR}/Fixture.pack ${ASHGROVE_PACK_DIR}/Small.pack > ${ASHGROVE_PACK_CORPUS_STAMP}
    DEPENDS host_tools ${ASHGROVE_PACKFUZZ} ${ASHGROVE_PACK_DIR}/Fixture.pack ${ASHGROVE_PACK_DIR}/Small.pack)

add_custom_target(ashgrove_scene_packs ALL DEPENDS ${_packs} ${ASHGROVE_PACK_CORPUS_STAMP})
unset(_pack_source)
unset(_pack_descriptions)
unset(_pack_images)
unset(_packs)
