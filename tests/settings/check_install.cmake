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
