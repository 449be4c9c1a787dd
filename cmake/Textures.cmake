# The scene's textures, made at build time by tools/host/texgen into
# ASHGROVE_TEXTURE_DIR (a few seconds); the target ashgrove_textures makes
# them. Material tiles carry full mip chains; the sky faces have none.
#   ASHGROVE_TEXTURE_FILES   every file of the set, full paths:
#     "Stone.dds", "Brick.dds", "Slate.dds", "Wood.dds", "Bark.dds", "Grass.dds",
#     "Iron.dds" (DXT1); "Leaves.dds" (DXT5, cut out), "Glass.dds" (DXT5);
#     "Water_diffuse.dds" (DXT1), "Water_bump.dds" (A8R8G8B8 normals);
#     "fog_map.png" (fog colour in RGB, fog height in A);
#     "Skybox_PosX.dds" ... "Skybox_NegZ.dds" (DXT1, the environment cube's
#     faces and orientation); "Environment.dds" (DXT1 cube)
#   ASHGROVE_TEXTURE_PROBES  sample blocks of the pixels before compression,
#                            for the loading test
#   ASHGROVE_TEXTURE_SHEET   a contact sheet of the set as PNG, to look at

set(ASHGROVE_TEXTURE_DIR ${PROJECT_BINARY_DIR}/textures)
set(ASHGROVE_TEXTURE_PROBES ${PROJECT_BINARY_DIR}/texture-check/probes.txt)
set(ASHGROVE_TEXTURE_SHEET ${PROJECT_BINARY_DIR}/texture-check/contact-sheet.png)
file(MAKE_DIRECTORY ${ASHGROVE_TEXTURE_DIR} ${PROJECT_BINARY_DIR}/texture-check)

set(ASHGROVE_TEXTURE_FILES
    Stone.dds Brick.dds Slate.dds Wood.dds Bark.dds Leaves.dds Grass.dds Iron.dds Glass.dds
    Water_diffuse.dds Water_bump.dds fog_map.png
    Skybox_PosX.dds Skybox_NegX.dds Skybox_PosY.dds Skybox_NegY.dds Skybox_PosZ.dds Skybox_NegZ.dds
    Environment.dds)
list(TRANSFORM ASHGROVE_TEXTURE_FILES PREPEND ${ASHGROVE_TEXTURE_DIR}/)

add_custom_command(OUTPUT ${ASHGROVE_TEXTURE_FILES} ${ASHGROVE_TEXTURE_PROBES} ${ASHGROVE_TEXTURE_SHEET}
    COMMAND ${ASHGROVE_TEXGEN} --probes ${ASHGROVE_TEXTURE_PROBES} --sheet ${ASHGROVE_TEXTURE_SHEET}
        ${ASHGROVE_TEXTURE_DIR}
    DEPENDS host_tools ${ASHGROVE_TEXGEN}
    COMMENT "Making the scene's textures"
    VERBATIM)

add_custom_target(ashgrove_textures ALL
    DEPENDS ${ASHGROVE_TEXTURE_FILES} ${ASHGROVE_TEXTURE_PROBES} ${ASHGROVE_TEXTURE_SHEET})
