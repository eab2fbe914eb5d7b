# Fails when a file under ${FOLDER}/ includes a header of one of the folders in
# ${FORBIDDEN} (a |-separated list): keeps the subsystems' dependency direction.
# Files whose path matches the optional ${EXCLUDE} regular expression are not checked.
file(GLOB_RECURSE files ${ROOT}/${FOLDER}/*.h ${ROOT}/${FOLDER}/*.cpp)
set(bad "")
foreach(f ${files})
    if(EXCLUDE AND f MATCHES "${EXCLUDE}")
        continue()
    endif()
    file(STRINGS ${f} lines REGEX "#include[ \t]*[\"<](${FORBIDDEN})/")
    foreach(l ${lines})
        list(APPEND bad "${f}: ${l}")
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "${FOLDER}/ includes headers of ${FORBIDDEN}:\n${bad}")
endif()
