# The skin packages: drawn and packed at build time by a small program from the
# layout table in tools/skingen, then installed where the editor looks for them
# (the folder "Skins" of the plug-in's common data folder).

file(GLOB PLIX_SKINGEN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/skingen/*.cpp ${PROJECT_SOURCE_DIR}/tools/skingen/*.h)
add_executable(plix_skingen ${PLIX_SKINGEN_SOURCES})
target_link_libraries(plix_skingen PRIVATE plix_juce_usage)
target_compile_options(plix_skingen PRIVATE -Wall -Wextra ${PLIX_SANITIZE_FLAGS})

# The output folder stands in for a common data folder ("<dir>/Skins/*.qirskin"),
# with the pictures of every view beside it in "previews".
set(PLIX_SKINS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/skins)
set(PLIX_SKIN_PACKAGES
    "${PLIX_SKINS_OUTPUT_DIR}/Skins/Plix-562 Compact.qirskin"
    "${PLIX_SKINS_OUTPUT_DIR}/Skins/Plix-562 Large.qirskin")
add_custom_command(
    OUTPUT ${PLIX_SKIN_PACKAGES}
    COMMAND plix_skingen ${PROJECT_SOURCE_DIR}/resources/parameters.xml ${PLIX_SKINS_OUTPUT_DIR}
    DEPENDS plix_skingen ${PROJECT_SOURCE_DIR}/resources/parameters.xml
    COMMENT "Drawing and packing the skins"
    VERBATIM)
add_custom_target(PlixSkins ALL DEPENDS ${PLIX_SKIN_PACKAGES})

# Every built bundle carries the skins in its own data folder, "Skins" beside the
# other shipped data: Contents/Resources of the VST3 bundle, a folder "Resources"
# in the LV2 bundle and beside the Standalone program.
set(PLIX_SKIN_COPY_COMMANDS "")
foreach(format VST3 LV2 Standalone)
    if(NOT TARGET Plix562_${format})
        continue()
    endif()
    if(format STREQUAL "VST3")
        set(skins_dir "$<TARGET_FILE_DIR:Plix562_${format}>/../Resources/Skins")
    else()
        set(skins_dir "$<TARGET_FILE_DIR:Plix562_${format}>/Resources/Skins")
    endif()
    set(copy_skins
        COMMAND ${CMAKE_COMMAND} -E make_directory "${skins_dir}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PLIX_SKIN_PACKAGES} "${skins_dir}/")
    add_dependencies(Plix562_${format} PlixSkins)
    add_custom_command(TARGET Plix562_${format} POST_BUILD ${copy_skins} VERBATIM)
    list(APPEND PLIX_SKIN_COPY_COMMANDS ${copy_skins})
endforeach()

# Copies them again when only the skins changed (the bundles are not relinked then).
if(PLIX_SKIN_COPY_COMMANDS)
    add_custom_target(PlixBundleSkins ALL ${PLIX_SKIN_COPY_COMMANDS} VERBATIM)
    add_dependencies(PlixBundleSkins PlixSkins)
    foreach(format VST3 LV2 Standalone)
        if(TARGET Plix562_${format})
            add_dependencies(PlixBundleSkins Plix562_${format})
        endif()
    endforeach()
endif()

# Installation: the common data folder's "Skins", where every format looks.
include(GNUInstallDirs)
install(FILES ${PLIX_SKIN_PACKAGES} DESTINATION "${CMAKE_INSTALL_DATADIR}/Qir Group/Plix-562/Skins")
