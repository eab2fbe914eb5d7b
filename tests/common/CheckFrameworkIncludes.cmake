# Fails when a file under framework/ includes a header of gui/, editor/ or
# processor/: the plug-in base reaches its editor through an interface of its own.
file(GLOB_RECURSE files ${ROOT}/framework/*.h ${ROOT}/framework/*.cpp)
set(bad "")
foreach(f ${files})
    file(STRINGS ${f} lines REGEX "#include[ \t]*[\"<](gui|editor|processor)/")
    foreach(l ${lines})
        list(APPEND bad "${f}: ${l}")
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "framework/ includes headers of gui/, editor/ or processor/:\n${bad}")
endif()
