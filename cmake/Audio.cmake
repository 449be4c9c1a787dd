# The renderer's sounds, made at build time by the scripts and the score in
# tools/host/audio into ASHGROVE_AUDIO_DIR; the target ashgrove_audio makes
# them. Each renders in well under a minute.
#   ASHGROVE_AUDIO_MUSIC    "Ashgrove_Hall.ogg", the scene's music (RCDATA 200)
#   ASHGROVE_AUDIO_AMBIENT  "Ashgrove_Hall_ambient.ogg", the night ambience
#                           (a named resource)
#   ASHGROVE_AUDIO_CROW     "crow.ogg", the raven's call (RCDATA 205)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The scripts run these by name; each entry is a program and its Debian package.
foreach(entry sox:sox fluidsynth:fluidsynth oggenc:vorbis-tools)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 tool)
    list(GET entry 1 package)
    string(TOUPPER ASHGROVE_${tool} variable)
    find_program(${variable} ${tool})
    if(NOT ${variable})
        message(FATAL_ERROR "${tool} is missing (Debian package ${package})")
    endif()
endforeach()

set(ASHGROVE_SOUNDFONT /usr/share/sounds/sf2/FluidR3_GM.sf2
    CACHE FILEPATH "General MIDI sound font the music is rendered with")
if(NOT EXISTS ${ASHGROVE_SOUNDFONT})
    message(FATAL_ERROR "${ASHGROVE_SOUNDFONT} is missing (Debian package fluid-soundfont-gm)")
endif()

set(ASHGROVE_AUDIO_DIR ${PROJECT_BINARY_DIR}/audio)
set(ASHGROVE_AUDIO_MUSIC ${ASHGROVE_AUDIO_DIR}/Ashgrove_Hall.ogg)
set(ASHGROVE_AUDIO_AMBIENT ${ASHGROVE_AUDIO_DIR}/Ashgrove_Hall_ambient.ogg)
set(ASHGROVE_AUDIO_CROW ${ASHGROVE_AUDIO_DIR}/crow.ogg)
file(MAKE_DIRECTORY ${ASHGROVE_AUDIO_DIR})

set(ASHGROVE_AUDIO_SCRIPTS ${PROJECT_SOURCE_DIR}/tools/host/audio)

# ashgrove_sound(OUTPUT script [arguments...]): the script writes OUTPUT,
# keeping its intermediate files in a work folder of its own.
function(ashgrove_sound output script)
    get_filename_component(name ${script} NAME_WE)
    add_custom_command(OUTPUT ${output}
        COMMAND ${Python3_EXECUTABLE} ${ASHGROVE_AUDIO_SCRIPTS}/${script} ${output} ${ARGN}
            ${ASHGROVE_AUDIO_DIR}/work/${name}
        DEPENDS ${ASHGROVE_AUDIO_SCRIPTS}/${script} ${ASHGROVE_AUDIO_SCRIPTS}/audiotools.py
            ${ASHGROVE_AUDIO_SCRIPTS}/midi.py
        COMMENT "Rendering ${output}"
        VERBATIM)
endfunction()

ashgrove_sound(${ASHGROVE_AUDIO_MUSIC} music.py ${ASHGROVE_SOUNDFONT})
ashgrove_sound(${ASHGROVE_AUDIO_AMBIENT} ambience.py)
ashgrove_sound(${ASHGROVE_AUDIO_CROW} crow.py)

add_custom_target(ashgrove_audio ALL
    DEPENDS ${ASHGROVE_AUDIO_MUSIC} ${ASHGROVE_AUDIO_AMBIENT} ${ASHGROVE_AUDIO_CROW})
