# The suite's own temporary folder: made empty before the first test
# (step=prepare), and checked after the last (step=check) for scratch folders
# that a run of the program left behind.
if(step STREQUAL "prepare")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
elseif(step STREQUAL "check")
    file(GLOB left LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/sorvantel-*")
    if(left)
        list(JOIN left ", " names)
        message(FATAL_ERROR "left in the suite's temporary folder ${folder}: ${names}")
    endif()
else()
    message(FATAL_ERROR "step must be prepare or check")
endif()
