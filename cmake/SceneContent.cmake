# The scene's own packs, made at build time by tools/host/scenegen from the
# textures of cmake/Textures.cmake into ASHGROVE_CONTENT_DIR; the target
# ashgrove_scene_content makes them and prints each pack's figures.
#   ASHGROVE_CONTENT_FILES   "AshgroveHall.SSS", "Skybox.sss", "Raven.SSS"

set(ASHGROVE_CONTENT_DIR ${PROJECT_BINARY_DIR}/content)
file(MAKE_DIRECTORY ${ASHGROVE_CONTENT_DIR})
set(ASHGROVE_CONTENT_FILES AshgroveHall.SSS Skybox.sss Raven.SSS)
list(TRANSFORM ASHGROVE_CONTENT_FILES PREPEND ${ASHGROVE_CONTENT_DIR}/)

add_custom_command(OUTPUT ${ASHGROVE_CONTENT_FILES}
    COMMAND ${ASHGROVE_SCENEGEN} ${ASHGROVE_TEXTURE_DIR} ${ASHGROVE_CONTENT_DIR}
    DEPENDS host_tools ${ASHGROVE_SCENEGEN} ${ASHGROVE_TEXTURE_FILES}
    COMMENT "Making the scene's packs"
    VERBATIM)

add_custom_target(ashgrove_scene_content ALL DEPENDS ${ASHGROVE_CONTENT_FILES})
add_dependencies(ashgrove_scene_content ashgrove_textures)
