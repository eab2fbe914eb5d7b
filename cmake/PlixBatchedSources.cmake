# The framework's, processor's, GUI's and editor's sources are compiled eight
# to a compiler run: most of each file's cost is JUCE's GUI headers, parsed once
# per batch instead of once per file. Every build does it (Release and the two
# sanitizer builds), so the tests run the code as it ships.
#
# So within those folders the helpers in the files' anonymous namespaces need
# names of their own (a clash is a compile error). The engine's files, which
# share names such as pi, and the files that include Xlib (whose macros would
# leak into the rest of their batch) still compile one by one.
function(plix_batch_sources target sources options)
    set(batched ${sources})
    list(FILTER batched INCLUDE REGEX "/(framework|processor|gui|editor)/[^.]*\\.cpp$")
    list(FILTER batched EXCLUDE REGEX "/(X11QueryGuard|PendingWindowEvents)\\.cpp$")
    list(SORT batched)

    set(batch_files "")
    set(content "")
    set(count 0)
    list(LENGTH batched remaining)
    foreach(source ${batched})
        # Relative to the source tree (an include folder): the same batch in another clone hits ccache.
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        math(EXPR remaining "${remaining} - 1")
        if(count EQUAL 8 OR remaining EQUAL 0)
            list(LENGTH batch_files index)
            set(batch_file ${CMAKE_BINARY_DIR}/batched/${target}_${index}.cpp)
            # Written only when its list changes, so an unchanged batch is not rebuilt.
            file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
            list(APPEND batch_files ${batch_file})
            set(content "")
            set(count 0)
        endif()
    endforeach()

    # The batched files stay in the target (editors list them) but are compiled only through their batch.
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batch_files})
    # GCC's -Wsubobject-linkage assumes an included file is a header shared
    # between files; here each is compiled once.
    set_source_files_properties(${batch_files} PROPERTIES COMPILE_OPTIONS "${options};-Wno-subobject-linkage")
endfunction()
