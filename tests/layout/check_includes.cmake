cmake_minimum_required(VERSION 3.16)
# Fails when an include runs against the layers:
#   system/     includes nothing of ours outside system/
#   recording/  includes only system/ and recording/
#   export/     includes only system/, recording/ and export/
#   cli/        includes no window folder (app, settings, widgets, res)
#   python/     the same: the core and its own files only
#   the core (system/, recording/, export/), cli/ and python/ include no
#   header of QtGui or QtWidgets, so they build and run without a display.
# SOURCE_DIR: the project; QT_INCLUDE_ROOT: the folder holding QtCore/ etc.
set(ours system recording export app settings widgets res cli python tests bench fuzz)
set(allowed_system system)
set(allowed_recording system recording)
set(allowed_export system recording export)
set(allowed_cli system recording export cli)
set(allowed_python system recording export python)
set(gui_modules QtGui QtWidgets QtPrintSupport QtOpenGL)
set(violations "")

foreach(layer system recording export cli python)
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
         ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.c)
    foreach(src IN LISTS sources)
        file(STRINGS ${SOURCE_DIR}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
            # A header of ours: its first folder must be allowed.
            string(REGEX MATCH "^[^/]+" top "${inc}")
            if(inc MATCHES "/" AND top IN_LIST ours AND NOT top IN_LIST allowed_${layer})
                list(APPEND violations "${src}: ${inc}")
            endif()
            # A toolkit header: QtWidgets/QWidget or the bare QWidget form.
            foreach(module IN LISTS gui_modules)
                if(inc MATCHES "^${module}/" OR (NOT inc MATCHES "/" AND EXISTS ${QT_INCLUDE_ROOT}/${module}/${inc}))
                    list(APPEND violations "${src}: ${inc} (${module})")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
message(STATUS "include rule holds")
