# The GUI gallery: a program that renders the toolkit's windows and dialogs to
# PNG files in <build>/gallery for people to look at. The gui test program
# builds the same scenes and measures them.
if(TARGET plix_tests_gui)
    set(PLIX_GALLERY_SCENES ${CMAKE_CURRENT_SOURCE_DIR}/gallery/GalleryScenes.cpp)
    set_source_files_properties(${PLIX_GALLERY_SCENES} ${CMAKE_CURRENT_SOURCE_DIR}/gallery/GuiGallery.cpp
        PROPERTIES COMPILE_OPTIONS "${PLIX_SANITIZE_FLAGS}")
    target_sources(plix_tests_gui PRIVATE ${PLIX_GALLERY_SCENES})

    add_executable(plix_gui_gallery ${CMAKE_CURRENT_SOURCE_DIR}/gallery/GuiGallery.cpp ${PLIX_GALLERY_SCENES})
    target_compile_options(plix_gui_gallery PRIVATE -Wall -Wextra)
    target_include_directories(plix_gui_gallery PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(plix_gui_gallery PRIVATE plix_juce_usage)
    add_dependencies(plix_unit_tests plix_gui_gallery)

    add_test(NAME gui_gallery
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/common/run-with-display.sh
                $<TARGET_FILE:plix_gui_gallery> ${CMAKE_BINARY_DIR}/gallery)
    set_tests_properties(gui_gallery PROPERTIES LABELS "unit;gui" TIMEOUT 300)
endif()
