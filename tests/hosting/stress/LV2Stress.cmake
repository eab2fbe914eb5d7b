# A host-like stress of the built LV2 through lilv: instances created, restored,
# played, saved, deactivated and freed on different threads, several at once.
# The Release build runs it plain; the AddressSanitizer and ThreadSanitizer
# builds run it with the host and the plug-in's own code instrumented, so a
# fault on any of those threads fails the test.
# PLIX_STRESS_ROUNDS makes the run longer for a hunt on a developer's machine.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::PLIX_LILV)
    pkg_check_modules(PLIX_LILV REQUIRED IMPORTED_TARGET lilv-0)
endif()

get_target_property(PLIX_STRESS_LV2_BUNDLE Plix562_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
get_filename_component(PLIX_STRESS_LV2_PATH "${PLIX_STRESS_LV2_BUNDLE}" DIRECTORY)

add_executable(plix_lv2_stress_host ${CMAKE_CURRENT_LIST_DIR}/lv2_stress_host.cpp)
target_compile_options(plix_lv2_stress_host PRIVATE -Wall -Wextra ${PLIX_SANITIZE_FLAGS})
target_link_libraries(plix_lv2_stress_host PRIVATE PkgConfig::PLIX_LILV Threads::Threads)
add_dependencies(plix_lv2_stress_host Plix562_LV2)

set(PLIX_STRESS_ROUNDS 3 CACHE STRING "Rounds of the hosted LV2 stress test")
add_test(NAME lv2_stress_host_lifecycle
    COMMAND plix_lv2_stress_host ${PLIX_LV2_URI} ${PLIX_STRESS_ROUNDS} 3)
set_tests_properties(lv2_stress_host_lifecycle PROPERTIES
    LABELS "hosting;lilv;stress"
    ENVIRONMENT "LV2_PATH=${PLIX_STRESS_LV2_PATH};PLIX_DATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/plix-data-stress;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 900)

# The LV2 freed at chosen moments of its editor's work (a factory preset install,
# its rescans, a map change) while its message thread runs: through lilv, with
# its UI embedded under Xvfb. PLIX_TEARDOWN_ROUNDS makes the run longer.
find_package(X11 REQUIRED)
add_executable(plix_lv2_teardown_host ${CMAKE_CURRENT_LIST_DIR}/lv2_teardown_host.cpp)
target_include_directories(plix_lv2_teardown_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_compile_options(plix_lv2_teardown_host PRIVATE -Wall -Wextra ${PLIX_SANITIZE_FLAGS})
target_compile_definitions(plix_lv2_teardown_host PRIVATE
    PLIX_LV2_URI="${PLIX_LV2_URI}"
    PLIX_LV2_PATH="${PLIX_STRESS_LV2_PATH}"
    PLIX_TEST_DATA_DIR="${CMAKE_CURRENT_BINARY_DIR}/plix-data-teardown"
    PLIX_SKINS_DIR="${PLIX_SKINS_OUTPUT_DIR}/Skins"
    PLIX_FACTORY_ARCHIVE="${PLIX_FACTORY_ARCHIVE}")
target_link_libraries(plix_lv2_teardown_host PRIVATE PkgConfig::PLIX_LILV X11::X11 X11::Xtst Threads::Threads ${CMAKE_DL_LIBS})
# The editor shows the built skins and offers the built factory presets, which the test puts
# in the shared data folder (the other formats, which would bring them, need not be built).
add_dependencies(plix_lv2_teardown_host Plix562_LV2 PlixSkins PlixFactoryBank)

set(PLIX_TEARDOWN_ROUNDS 9 CACHE STRING "Rounds of the LV2 teardown test (a third each of install, rescan, map change)")
add_test(NAME lv2_teardown_host_frees_mid_work
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/../../common/run-with-display.sh
            $<TARGET_FILE:plix_lv2_teardown_host> ${PLIX_TEARDOWN_ROUNDS} 76)
set_tests_properties(lv2_teardown_host_frees_mid_work PROPERTIES
    LABELS "hosting;lilv;stress"
    SKIP_RETURN_CODE 77
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 900)
