# Installs the build into PREFIX and checks the layout of an installed copy.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(expected
    bin/vorun-convert
    bin/vorun-converter
    ${LIBDIR}/vorun-converter/vorun-plot.so
    ${LIBDIR}/vorun-converter/vorun-columns.so
    share/vorun-converter/translations/vorun-converter_ru.qm
    share/vorun-converter/translations/vorun-converter_uk.qm
    share/applications/vorun-converter.desktop
    share/icons/hicolor/64x64/apps/vorun-converter.png
    share/icons/hicolor/scalable/apps/vorun-converter.svg)
foreach(f IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${f})
        message(FATAL_ERROR "missing after install: ${f}")
    endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/vorun-converter.desktop desktop)
foreach(line "Exec=vorun-converter" "Icon=vorun-converter" "Categories=Science;Utility;")
    list(FIND desktop "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()
# No installed program or module looks in the current directory for its
# libraries.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/runpaths.cmake)
vorun_check_elf_tree(${PREFIX})
# The installed vorun-convert finds its plot module (it loads it for --plot
# before it reads the rest of the command line).
execute_process(COMMAND ${PREFIX}/bin/vorun-convert --plot unused.png --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed vorun-convert --plot fails (${rc}): ${err}")
endif()
# It finds the module of the MAT and HDF5 writers too.
file(MAKE_DIRECTORY ${PREFIX}/out)
foreach(format mat h5)
    execute_process(COMMAND ${PREFIX}/bin/vorun-convert --quiet --format ${format} --output-dir ${PREFIX}/out ${SAMPLE}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${PREFIX}/out/sample.${format})
        message(FATAL_ERROR "the installed vorun-convert --format ${format} fails (${rc}): ${err}")
    endif()
endforeach()
