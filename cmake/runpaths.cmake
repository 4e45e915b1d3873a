# The search paths written into the programs and modules. An empty or
# relative element of a RUNPATH or RPATH is taken from the current
# directory: a program started in a folder holding a library of the right
# name would load it, and looks there first for every library it needs.
# CMake writes one itself when a target that is installed has a RUNPATH in
# the build tree: it ends it with a separator, room for the path it writes
# at install.
#
# Configuring: vorun_add_runpath_test() adds the test "runpaths" of every
# program and module of the build tree; call it once every target exists.
# In a script (-P): vorun_check_elf_files(FILE...) and
# vorun_check_elf_tree(DIR) fail on such an element; run as a script with
# -DELF_LIST=FILE it checks the files listed in FILE that exist.

set(VORUN_RUNPATHS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vorun_check_elf_files)
    find_program(VORUN_READELF NAMES readelf REQUIRED)
    foreach(f IN LISTS ARGN)
        execute_process(COMMAND ${VORUN_READELF} -d ${f} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "readelf -d ${f} failed (${rc}): ${err}")
        endif()
        string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" entries "${out}")
        foreach(entry IN LISTS entries)
            string(REGEX REPLACE "^.*\\[(.*)\\]$" "\\1" path "${entry}")
            # Each element absolute or from the file's own folder ($ORIGIN).
            if(NOT ":${path}:" MATCHES "^(:(/|\\$ORIGIN|\\$\\{ORIGIN\\})[^:]*)+:$")
                message(FATAL_ERROR "${f} has an empty or relative element in its search path: [${path}]")
            endif()
        endforeach()
    endforeach()
endfunction()

function(vorun_check_elf_tree dir)
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${dir}/*)
    set(elves)
    foreach(f IN LISTS files)
        if(NOT IS_SYMLINK ${f})
            file(READ ${f} magic LIMIT 4 HEX)
            if(magic STREQUAL "7f454c46")
                list(APPEND elves ${f})
            endif()
        endif()
    endforeach()
    if(NOT elves)
        message(FATAL_ERROR "no program or module under ${dir}")
    endif()
    vorun_check_elf_files(${elves})
endfunction()

function(vorun_collect_elf_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
            list(APPEND ${out} "$<TARGET_FILE:${t}>")
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        vorun_collect_elf_targets(${sub} ${out})
    endforeach()
    set(${out} ${${out}} PARENT_SCOPE)
endfunction()

function(vorun_add_runpath_test)
    set(files)
    vorun_collect_elf_targets(${PROJECT_SOURCE_DIR} files)
    list(JOIN files "\n" content)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/elf-files.txt CONTENT "${content}\n")
    add_test(NAME runpaths COMMAND ${CMAKE_COMMAND} -DELF_LIST=${CMAKE_BINARY_DIR}/elf-files.txt
                                   -P ${VORUN_RUNPATHS_SCRIPT})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND ELF_LIST)
    file(STRINGS ${ELF_LIST} listed)
    set(built)
    foreach(f IN LISTS listed)
        if(EXISTS ${f}) # a build of some targets only (the TSan build's)
            list(APPEND built ${f})
        endif()
    endforeach()
    if(NOT built)
        message(FATAL_ERROR "none of the programs listed in ${ELF_LIST} is built")
    endif()
    vorun_check_elf_files(${built})
    list(LENGTH built n)
    message(STATUS "${n} programs and modules: no empty or relative search path")
endif()
