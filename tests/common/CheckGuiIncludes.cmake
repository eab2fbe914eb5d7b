# Fails when a file under gui/ includes a header of engine/, processor/ or
# editor/: the toolkit depends on framework/ and JUCE only.
file(GLOB_RECURSE files ${ROOT}/gui/*.h ${ROOT}/gui/*.cpp)
set(bad "")
foreach(f ${files})
    file(STRINGS ${f} lines REGEX "#include[ \t]*[\"<](engine|processor|editor)/")
    foreach(l ${lines})
        list(APPEND bad "${f}: ${l}")
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "gui/ includes headers of engine/, processor/ or editor/:\n${bad}")
endif()
