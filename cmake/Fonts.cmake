# The bitmap fonts of both programs, rendered at build time from DejaVu Sans
# into ASHGROVE_FONT_DIR; the target ashgrove_fonts makes them.
#   ASHGROVE_FONT_NEWFONT    Latin (Windows-1252): the resource "newfont.fnt"
#                            and the file "NewFont.fnt"
#   ASHGROVE_FONT_RUSFONT    Cyrillic (Windows-1251): the resource "rusfont.fnt"
#   ASHGROVE_FONT_SMALLFONT  Latin, small: the file "SmallFont.fnt"

set(ASHGROVE_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "TrueType font the bitmap fonts are rendered from")
if(NOT EXISTS ${ASHGROVE_FONT_SOURCE})
    message(FATAL_ERROR "${ASHGROVE_FONT_SOURCE} is missing (Debian package fonts-dejavu-core)")
endif()

set(ASHGROVE_FONT_DIR ${PROJECT_BINARY_DIR}/fonts)
file(MAKE_DIRECTORY ${ASHGROVE_FONT_DIR})

set(ASHGROVE_FONT_NEWFONT ${ASHGROVE_FONT_DIR}/newfont.fnt)
set(ASHGROVE_FONT_RUSFONT ${ASHGROVE_FONT_DIR}/rusfont.fnt)
set(ASHGROVE_FONT_SMALLFONT ${ASHGROVE_FONT_DIR}/SmallFont.fnt)

function(ashgrove_font file codepage pixels)
    add_custom_command(OUTPUT ${file}
        COMMAND ${ASHGROVE_FONTGEN} ${ASHGROVE_FONT_SOURCE} ${codepage} ${pixels} ${file}
        DEPENDS host_tools ${ASHGROVE_FONTGEN} ${ASHGROVE_FONT_SOURCE}
        VERBATIM)
endfunction()

ashgrove_font(${ASHGROVE_FONT_NEWFONT} 1252 36)
ashgrove_font(${ASHGROVE_FONT_RUSFONT} 1251 36)
ashgrove_font(${ASHGROVE_FONT_SMALLFONT} 1252 14)

add_custom_target(ashgrove_fonts
    DEPENDS ${ASHGROVE_FONT_NEWFONT} ${ASHGROVE_FONT_RUSFONT} ${ASHGROVE_FONT_SMALLFONT})
