# Runs the scene generator twice and fails unless both runs and the build's
# own packs are the same bytes.
#   cmake -DSCENEGEN=... -DTEXTURES=... -DBUILT=<the build's content folder> -DWORK=<scratch> -P Repeatable.cmake
set(names AshgroveHall.SSS Skybox.sss Raven.SSS)
foreach(run a b)
    file(REMOVE_RECURSE ${WORK}/${run})
    file(MAKE_DIRECTORY ${WORK}/${run})
    execute_process(COMMAND ${SCENEGEN} ${TEXTURES} ${WORK}/${run} RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "scenegen failed: ${result}")
    endif()
endforeach()
foreach(name ${names})
    foreach(other ${WORK}/b ${BUILT})
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${name} ${other}/${name}
            RESULT_VARIABLE different)
        if(different)
            message(FATAL_ERROR "${name} differs between ${WORK}/a and ${other}")
        endif()
    endforeach()
endforeach()
message(STATUS "the same bytes in both runs and in the build")
