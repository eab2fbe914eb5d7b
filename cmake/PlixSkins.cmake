# The skin packages: drawn and packed at build time by a small program from the
# layout table in tools/skingen, then installed where the editor looks for them
# (the folder "Skins" of the plug-in's common data folder).

# The layout and its painters are a library: the GUI tests check the layout they paint.
file(GLOB PLIX_SKINGEN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/skingen/*.cpp ${PROJECT_SOURCE_DIR}/tools/skingen/*.h)
list(FILTER PLIX_SKINGEN_SOURCES EXCLUDE REGEX "/main[.]cpp$")
add_library(plix_skingen_layout STATIC ${PLIX_SKINGEN_SOURCES})
target_link_libraries(plix_skingen_layout PUBLIC plix_juce_usage)
# The displays' bitmap font: a monospaced face, whose i, l and 1 differ at a glance.
juce_add_binary_data(PlixSkinFonts NAMESPACE PlixSkinFontData HEADER_NAME PlixSkinFontData.h
    SOURCES ${PLIX_FONT_DIR}/DejaVuSansMono-Bold.ttf)
target_link_libraries(plix_skingen_layout PRIVATE PlixSkinFonts)
target_compile_options(plix_skingen_layout PRIVATE -Wall -Wextra ${PLIX_SANITIZE_FLAGS})
add_executable(plix_skingen ${PROJECT_SOURCE_DIR}/tools/skingen/main.cpp)
target_link_libraries(plix_skingen PRIVATE plix_skingen_layout)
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

# Every built bundle carries the skins in "Skins" of its data folder (the
# folders PlixFactoryBank.cmake lists), copied when the bundles' data is.
set(PLIX_SKIN_COPY_COMMANDS "")
foreach(data_dir IN LISTS PLIX_BUNDLE_DATA_DIRS)
    list(APPEND PLIX_SKIN_COPY_COMMANDS
        COMMAND ${CMAKE_COMMAND} -E make_directory "${data_dir}/Skins"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PLIX_SKIN_PACKAGES} "${data_dir}/Skins/")
endforeach()
if(TARGET PlixBundleData AND PLIX_SKIN_COPY_COMMANDS)
    add_dependencies(PlixBundleData PlixSkins)
    add_custom_command(TARGET PlixBundleData POST_BUILD ${PLIX_SKIN_COPY_COMMANDS} VERBATIM)
endif()

# Installation: the common data folder's "Skins", where every format looks.
install(FILES ${PLIX_SKIN_PACKAGES} DESTINATION "${CMAKE_INSTALL_DATADIR}/Qir Group/Plix-562/Skins")
