# The plug-in: one shared-code static library (target Plix562) that compiles
# JUCE's modules and all of our own code once; the format wrappers, the tests
# and the benchmarks link it.

set(PLIX_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND PLIX_FORMATS AU)
endif()

set(PLIX_LV2_URI "https://qirgroup.example.com/plugins/plix-562")
# Every format reports this release (the LV2 as doap:revision and minor.micro).
set(PLIX_VERSION 1.1.3)

juce_add_plugin(Plix562
    PRODUCT_NAME "Plix-562"
    COMPANY_NAME "Qir Group"
    COMPANY_WEBSITE "https://qirgroup.example.com"
    BUNDLE_ID com.qirgroup.plix562
    VERSION ${PLIX_VERSION}
    DESCRIPTION "Multitimbral Polyphonic Synthesizer"
    PLUGIN_MANUFACTURER_CODE Qirg
    PLUGIN_CODE Px56
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "${PLIX_LV2_URI}"
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    VST3_CATEGORIES Instrument Synth
    FORMATS ${PLIX_FORMATS})

# Our own sources: every file under the subsystem folders.
file(GLOB_RECURSE PLIX_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/engine/*.cpp    ${PROJECT_SOURCE_DIR}/engine/*.h
    ${PROJECT_SOURCE_DIR}/framework/*.cpp ${PROJECT_SOURCE_DIR}/framework/*.h
    ${PROJECT_SOURCE_DIR}/processor/*.cpp ${PROJECT_SOURCE_DIR}/processor/*.h
    ${PROJECT_SOURCE_DIR}/gui/*.cpp       ${PROJECT_SOURCE_DIR}/gui/*.h
    ${PROJECT_SOURCE_DIR}/editor/*.cpp    ${PROJECT_SOURCE_DIR}/editor/*.h)
# The LV2 entry points (plug-in and UI) go into the LV2 module only (they stand in front of JUCE's).
set(PLIX_LV2_ENTRY ${PROJECT_SOURCE_DIR}/framework/plugin/LV2Entry.cpp ${PROJECT_SOURCE_DIR}/framework/plugin/LV2UiEntry.cpp)
list(REMOVE_ITEM PLIX_SOURCES ${PLIX_LV2_ENTRY})
target_sources(Plix562 PRIVATE ${PLIX_SOURCES})
set(PLIX_OWN_COMPILE_OPTIONS -Wall -Wextra -Wimplicit-fallthrough ${PLIX_SANITIZE_FLAGS})
set_source_files_properties(${PLIX_SOURCES} PROPERTIES COMPILE_OPTIONS "${PLIX_OWN_COMPILE_OPTIONS}")
include(cmake/PlixBatchedSources.cmake)
plix_batch_sources(Plix562 "${PLIX_SOURCES}" "${PLIX_OWN_COMPILE_OPTIONS}")
include(cmake/PlixConstantTables.cmake)

# JUCE's LV2 wrapper is compiled with its entry points renamed, so that ours
# are the ones exported: the plug-in's answers the host's patch:Get and runs the
# slot ports, the UI's writes the plug-in's slot changes to the host's ports.
target_sources(Plix562_LV2 PRIVATE ${PLIX_LV2_ENTRY})
set_source_files_properties(${PLIX_LV2_ENTRY} PROPERTIES COMPILE_OPTIONS "${PLIX_OWN_COMPILE_OPTIONS}")
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    TARGET_DIRECTORY Plix562_LV2
    PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=juceLv2Descriptor;lv2ui_descriptor=juceLv2UiDescriptor")

target_include_directories(Plix562 PUBLIC ${PROJECT_SOURCE_DIR})

# Resource files shipped inside the binary (served by the bundle-resource layer).
file(GLOB PLIX_RESOURCE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.*)
list(FILTER PLIX_RESOURCE_FILES EXCLUDE REGEX "/README[^/]*$")
if(PLIX_RESOURCE_FILES)
    juce_add_binary_data(PlixResources NAMESPACE PlixBinaryData HEADER_NAME PlixBinaryData.h
        SOURCES ${PLIX_RESOURCE_FILES})
    set_target_properties(PlixResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(Plix562 PRIVATE PlixResources)
    target_compile_definitions(Plix562 PUBLIC PLIX_HAS_BINARY_DATA=1)
endif()

# The GUI's typeface, embedded from the Debian font package (fonts-dejavu-extra,
# installed by scripts/install-deps.sh) so text looks the same on every machine.
set(PLIX_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the embedded DejaVu Sans Condensed fonts")
set(PLIX_FONT_FILES ${PLIX_FONT_DIR}/DejaVuSansCondensed.ttf ${PLIX_FONT_DIR}/DejaVuSansCondensed-Bold.ttf)
foreach(font ${PLIX_FONT_FILES})
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "${font} is missing: run scripts/install-deps.sh (package fonts-dejavu-extra)")
    endif()
endforeach()
juce_add_binary_data(PlixFonts NAMESPACE PlixFontData HEADER_NAME PlixFontData.h SOURCES ${PLIX_FONT_FILES})
set_target_properties(PlixFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Plix562 PRIVATE PlixFonts)

target_compile_definitions(Plix562
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        # Debian's JUCE ignores LV2URI unless this is defined by hand.
        JucePlugin_LV2URI="${PLIX_LV2_URI}")

target_link_libraries(Plix562
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
        juce::juce_dsp
        # MD5 digests of skin packages.
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        # Debian's juce_audio_formats uses the system codecs but does not link them.
        FLAC vorbisenc vorbisfile vorbis ogg)

# What a target needs to compile against our headers and JUCE's without
# compiling JUCE again: the include paths and definitions of the shared code.
add_library(plix_juce_usage INTERFACE)
target_include_directories(plix_juce_usage INTERFACE $<TARGET_PROPERTY:Plix562,INCLUDE_DIRECTORIES>)
target_compile_definitions(plix_juce_usage INTERFACE $<TARGET_PROPERTY:Plix562,COMPILE_DEFINITIONS>)
target_link_libraries(plix_juce_usage INTERFACE Plix562)
