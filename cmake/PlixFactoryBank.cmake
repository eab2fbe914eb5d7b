# The factory preset bank: built from the recipe tables in resources/factory by
# a small program that drives the processor and saves every preset with the
# product's own code, then zipped. The archive goes into the data folder of
# every built bundle (where the plug-in looks when nothing is installed for all
# users), and CMake's install puts it into the common data folder too.

set(PLIX_FACTORY_ARCHIVE_NAME "Plix-562 Factory Presets v1.0.zip")
set(PLIX_FACTORY_RECIPES_DIR ${PROJECT_SOURCE_DIR}/resources/factory)
set(PLIX_FACTORY_ARCHIVE ${CMAKE_BINARY_DIR}/factory/${PLIX_FACTORY_ARCHIVE_NAME})
# The embedded fonts' licence asks that its notice travel with them: every
# bundle's data folder carries a copy, and so does the common data folder.
set(PLIX_FONT_NOTICE ${PROJECT_SOURCE_DIR}/licences/DejaVu-fonts-copyright.txt)

add_library(plix_factory_recipes STATIC
    tools/factorybank/FactoryRecipes.cpp
    tools/factorybank/FactoryBankBuilder.cpp)
target_include_directories(plix_factory_recipes PUBLIC ${PROJECT_SOURCE_DIR}/tools/factorybank)
target_link_libraries(plix_factory_recipes PUBLIC plix_juce_usage)
target_compile_options(plix_factory_recipes PRIVATE -Wall -Wextra ${PLIX_SANITIZE_FLAGS})

add_executable(plix_factory_bank tools/factorybank/main.cpp)
target_link_libraries(plix_factory_bank PRIVATE plix_factory_recipes)
target_compile_options(plix_factory_bank PRIVATE -Wall -Wextra ${PLIX_SANITIZE_FLAGS})

file(GLOB PLIX_FACTORY_RECIPES CONFIGURE_DEPENDS ${PLIX_FACTORY_RECIPES_DIR}/*.txt)
add_custom_command(
    OUTPUT ${PLIX_FACTORY_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/factory
    COMMAND plix_factory_bank ${PLIX_FACTORY_RECIPES_DIR} ${PLIX_FACTORY_ARCHIVE} ${CMAKE_BINARY_DIR}/factory/files
    DEPENDS plix_factory_bank ${PLIX_FACTORY_RECIPES} ${PROJECT_SOURCE_DIR}/resources/parameters.xml
    COMMENT "Building the factory preset bank"
    VERBATIM)
add_custom_target(PlixFactoryBank ALL DEPENDS ${PLIX_FACTORY_ARCHIVE})

# The data folder of each bundle: Contents/Resources of the VST3 bundle, a
# folder "Resources" in the LV2 bundle and beside the Standalone program.
set(PLIX_BUNDLE_DATA_DIRS "")
foreach(format VST3 LV2 Standalone)
    if(NOT TARGET Plix562_${format})
        continue()
    endif()
    if(format STREQUAL "VST3")
        set(data_dir "$<TARGET_FILE_DIR:Plix562_${format}>/../Resources")
    else()
        set(data_dir "$<TARGET_FILE_DIR:Plix562_${format}>/Resources")
    endif()
    add_dependencies(Plix562_${format} PlixFactoryBank)
    add_custom_command(TARGET Plix562_${format} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${data_dir}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PLIX_FACTORY_ARCHIVE} ${PLIX_FONT_NOTICE} "${data_dir}/"
        VERBATIM)
    list(APPEND PLIX_BUNDLE_DATA_DIRS "${data_dir}")
endforeach()

# Copies the archive (and the notice) again when only the recipes changed (the
# bundles are not relinked then, so their post-build step does not run).
set(copy_commands "")
foreach(data_dir IN LISTS PLIX_BUNDLE_DATA_DIRS)
    list(APPEND copy_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory "${data_dir}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PLIX_FACTORY_ARCHIVE} ${PLIX_FONT_NOTICE} "${data_dir}/")
endforeach()
add_custom_target(PlixBundleData ALL ${copy_commands} VERBATIM)
add_dependencies(PlixBundleData PlixFactoryBank)
foreach(format VST3 LV2 Standalone)
    if(TARGET Plix562_${format})
        add_dependencies(PlixBundleData Plix562_${format})
    endif()
endforeach()

# Installation: the bundles (each carrying its data folder) into the usual
# plug-in folders, and the archive and the fonts' notice into the common data
# folder, where every format finds it (the installed Standalone too) (DESTDIR and CMAKE_INSTALL_PREFIX apply as usual).
include(GNUInstallDirs)
if(TARGET Plix562_VST3)
    install(DIRECTORY "$<TARGET_FILE_DIR:Plix562_VST3>/../../" DESTINATION ${CMAKE_INSTALL_LIBDIR}/vst3/Plix-562.vst3
            USE_SOURCE_PERMISSIONS)
endif()
if(TARGET Plix562_LV2)
    install(DIRECTORY "$<TARGET_FILE_DIR:Plix562_LV2>/" DESTINATION ${CMAKE_INSTALL_LIBDIR}/lv2/Plix-562.lv2
            USE_SOURCE_PERMISSIONS)
endif()
if(TARGET Plix562_Standalone)
    install(PROGRAMS "$<TARGET_FILE:Plix562_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PLIX_FACTORY_ARCHIVE} ${PLIX_FONT_NOTICE} DESTINATION "${CMAKE_INSTALL_DATADIR}/Qir Group/Plix-562")
