# The large constant tables (decimator and oscillator steps, interpolation filter, distortion
# curves, the engine's rate-independent curves) are computed while building, by a small program
# made of their builders, and compiled into the plug-in as read-only data: creating an instance
# computes none of them. The builders are compiled with the plug-in's own options, so the tables
# are exactly what they compute (tests/engine/dsp/ConstantTablesTest.cpp checks it).

set(PLIX_TABLE_BUILDERS
    ${PROJECT_SOURCE_DIR}/engine/dsp/LookupTablesFixed.cpp
    ${PROJECT_SOURCE_DIR}/engine/dsp/MinimumPhaseStep.cpp
    ${PROJECT_SOURCE_DIR}/engine/dsp/OscillatorStep.cpp
    ${PROJECT_SOURCE_DIR}/engine/effects/BandLimitedStep.cpp
    ${PROJECT_SOURCE_DIR}/engine/effects/DecimatorInterpolation.cpp
    ${PROJECT_SOURCE_DIR}/engine/effects/DistortionCurves.cpp)

add_executable(plix_tablegen tools/tablegen/main.cpp ${PLIX_TABLE_BUILDERS})
target_include_directories(plix_tablegen PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(plix_tablegen PRIVATE -Wall -Wextra ${PLIX_SANITIZE_FLAGS})
target_link_libraries(plix_tablegen PRIVATE juce::juce_recommended_config_flags)

set(PLIX_CONSTANT_TABLES ${CMAKE_BINARY_DIR}/generated/ConstantTablesData.cpp)
add_custom_command(
    OUTPUT ${PLIX_CONSTANT_TABLES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND plix_tablegen ${PLIX_CONSTANT_TABLES}
    DEPENDS plix_tablegen
    COMMENT "Computing the constant tables"
    VERBATIM)
target_sources(Plix562 PRIVATE ${PLIX_CONSTANT_TABLES})
