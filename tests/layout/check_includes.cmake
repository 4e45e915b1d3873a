cmake_minimum_required(VERSION 3.16)
# Fails when an include runs against the layers:
#   system/     includes nothing of ours outside system/
#   recording/  includes only system/ and recording/
#   export/     includes only system/, recording/ and export/
#   plot/       includes only system/, recording/, export/ and plot/
#   cli/        includes no window folder (app, settings, widgets, res)
#   python/     the same: the core and its own files only
#   the core (system/, recording/, export/), cli/ and python/ include no
#   header of QtGui, QtWidgets or Qwt, so they build and run without a
#   display; the one exception is cli/plotcommand.cpp, the file of --plot,
#   which may include plot/ and the toolkit's GUI headers.
# SOURCE_DIR: the project; QT_INCLUDE_ROOT: the folder holding QtCore/ etc.
set(ours system recording export plot app settings widgets res cli python tests bench fuzz)
set(allowed_system system)
set(allowed_recording system recording)
set(allowed_export system recording export)
set(allowed_plot system recording export plot)
set(allowed_cli system recording export cli)
set(allowed_python system recording export python)
set(allowed_cli_plotcommand system recording export cli plot)
set(gui_layers plot)
set(gui_files cli/plotcommand.cpp)
set(gui_modules QtGui QtWidgets QtPrintSupport QtOpenGL)
set(violations "")

foreach(layer system recording export plot cli python)
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
         ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.c)
    foreach(src IN LISTS sources)
        file(STRINGS ${SOURCE_DIR}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
            # A header of ours: its first folder must be allowed.
            string(REGEX MATCH "^[^/]+" top "${inc}")
            set(allowed ${allowed_${layer}})
            if(src IN_LIST gui_files)
                set(allowed ${allowed_cli_plotcommand})
            endif()
            if(inc MATCHES "/" AND top IN_LIST ours AND NOT top IN_LIST allowed)
                list(APPEND violations "${src}: ${inc}")
            endif()
            if(layer IN_LIST gui_layers OR src IN_LIST gui_files)
                continue()
            endif()
            # A toolkit header: QtWidgets/QWidget or the bare QWidget form,
            # or one of Qwt's.
            foreach(module IN LISTS gui_modules)
                if(inc MATCHES "^${module}/" OR (NOT inc MATCHES "/" AND EXISTS ${QT_INCLUDE_ROOT}/${module}/${inc}))
                    list(APPEND violations "${src}: ${inc} (${module})")
                endif()
            endforeach()
            if(inc MATCHES "^qwt")
                list(APPEND violations "${src}: ${inc} (Qwt)")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
message(STATUS "include rule holds")
