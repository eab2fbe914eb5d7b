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

# Every built bundle gets the skins beside its other data files.
foreach(format VST3 LV2 Standalone)
    if(TARGET Plix562_${format})
        add_dependencies(Plix562_${format} PlixSkins)
    endif()
endforeach()

include(GNUInstallDirs)
install(FILES ${PLIX_SKIN_PACKAGES} DESTINATION "${CMAKE_INSTALL_DATADIR}/Qir Group/Plix-562/Skins")
