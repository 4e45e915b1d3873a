# Installs the Python module alone (its component) into PREFIX and imports
# it from there in a fresh interpreter: it needs nothing of the build tree.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component python --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install --component python failed: ${rc}")
endif()
file(GLOB module ${PREFIX}/${MODULE_DIR}/vorun*.so)
if(NOT module)
    message(FATAL_ERROR "no module in ${PREFIX}/${MODULE_DIR}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/runpaths.cmake)
vorun_check_elf_files(${module})
execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${MODULE_DIR}
                        ${PYTHON} -c "import vorun; print(vorun.__file__); print(vorun.open('${SAMPLE}'))"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^${PREFIX}/" OR NOT out MATCHES "File format version: 2")
    message(FATAL_ERROR "the installed module does not open the sample (${rc}):\n${out}${err}")
endif()
message(STATUS "${out}")
