# Runs a content generator twice and fails unless both runs and the build's
# own files are the same bytes. The generator takes the output folder last,
# after INPUT when given.
#   cmake -DGENERATOR=... [-DINPUT=<its first argument>] -DBUILT=<the build's folder> -DWORK=<scratch>
#       -P Repeatable.cmake
foreach(run a b)
    file(REMOVE_RECURSE ${WORK}/${run})
    file(MAKE_DIRECTORY ${WORK}/${run})
    execute_process(COMMAND ${GENERATOR} ${INPUT} ${WORK}/${run} RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${GENERATOR} failed: ${result}")
    endif()
endforeach()
file(GLOB names RELATIVE ${WORK}/a ${WORK}/a/*)
list(LENGTH names count)
if(count EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} wrote nothing")
endif()
foreach(name ${names})
    foreach(other ${WORK}/b ${BUILT})
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${name} ${other}/${name}
            RESULT_VARIABLE different)
        if(different)
            message(FATAL_ERROR "${name} differs between ${WORK}/a and ${other}")
        endif()
    endforeach()
endforeach()
message(STATUS "${count} files, the same bytes in both runs and in the build")
