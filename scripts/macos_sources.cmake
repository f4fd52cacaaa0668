# Prints what a macOS configure of this project compiles, without a Mac:
# one line "source PATH" for each C++ or Objective-C++ file that a target
# gets, and one line "include DIR" for each include directory a target is
# given, so that check_macos_sources.sh can follow the headers.
#
#   cmake -DROOT=/path/to/the/repository -P scripts/macos_sources.cmake
#
# It reads the project's own CMake files as CMake would on Apple: APPLE is
# set, every option takes its default there, and the commands that define
# targets are replaced by ones that only write down their sources. The
# commands that only set flags, find packages or add steps do nothing. A
# command that this file does not know stops the script (CMake says it is
# "not scriptable"), so a new kind of source cannot slip past unseen: teach
# it here. Sources made in the build tree (moc, resources, the icon) are
# left out, as nothing in them is ours to check.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=REPOSITORY -P macos_sources.cmake")
endif()

# What CMake knows on a Mac before it reads the project.
set(APPLE 1)
set(UNIX 1)
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_CXX_COMPILER_ID AppleClang)
set(CMAKE_SOURCE_DIR ${ROOT})
set(CMAKE_CURRENT_SOURCE_DIR ${ROOT})
set(PROJECT_SOURCE_DIR ${ROOT})
set(CMAKE_BINARY_DIR /macos-build)
set(CMAKE_CURRENT_BINARY_DIR /macos-build)
set(PROJECT_BINARY_DIR /macos-build)

set(_keywords STATIC SHARED MODULE OBJECT INTERFACE IMPORTED ALIAS GLOBAL EXCLUDE_FROM_ALL
    WIN32 MACOSX_BUNDLE PRIVATE PUBLIC SYSTEM BEFORE AFTER)

function(_zelvora_record kind)
    foreach(item IN LISTS ARGN)
        if(item IN_LIST _keywords OR item MATCHES "^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${item}")
            set(item ${CMAKE_CURRENT_SOURCE_DIR}/${item})
        endif()
        if(kind STREQUAL "source" AND NOT item MATCHES "\\.(c|cc|cpp|cxx|h|hpp|m|mm)$")
            continue()
        endif()
        set_property(GLOBAL APPEND PROPERTY zelvora_${kind} "${item}")
    endforeach()
endfunction()

function(add_library name)
    _zelvora_record(source ${ARGN})
endfunction()
function(add_executable name)
    _zelvora_record(source ${ARGN})
endfunction()
function(target_sources name)
    _zelvora_record(source ${ARGN})
endfunction()
function(target_include_directories name)
    _zelvora_record(include ${ARGN})
endfunction()

# A folder is read in a scope of its own, as CMake reads it.
function(add_subdirectory dir)
    if(NOT IS_ABSOLUTE "${dir}")
        set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    endif()
    set(CMAKE_CURRENT_SOURCE_DIR ${dir})
    include(${dir}/CMakeLists.txt)
endfunction()

# CMake's own modules (GoogleTest, GNUInstallDirs, CPack) only add steps or
# set install paths; the project's files are read.
macro(include file)
    if("${file}" MATCHES "/")
        _include(${ARGV})
    endif()
endmacro()

# An option keeps a value given on the command line, as a cache entry would.
function(option name help)
    if(NOT DEFINED ${name})
        set(${name} ${ARGN} PARENT_SCOPE)
    endif()
endfunction()

# The tools a macOS build finds are found here too, by name.
function(find_program var name)
    set(${var} ${name} PARENT_SCOPE)
endfunction()

# Only what would stop or warn a configure is shown; the list goes out below.
function(message mode)
    if(mode MATCHES "^(FATAL_ERROR|SEND_ERROR|WARNING|AUTHOR_WARNING|DEPRECATION)$")
        # Each argument as given: ARGN would split a text at its semicolons.
        set(text "")
        if(ARGC GREATER 1)
            math(EXPR last "${ARGC} - 1")
            foreach(i RANGE 1 ${last})
                string(APPEND text "${ARGV${i}}")
            endforeach()
        endif()
        _message(${mode} "${text}")
    endif()
endfunction()

foreach(command project enable_language enable_testing find_package pkg_check_modules
        target_link_libraries target_link_options target_compile_definitions
        target_compile_options target_compile_features set_target_properties
        set_source_files_properties set_tests_properties add_custom_command add_custom_target
        add_dependencies add_test install qt_add_resources configure_file gtest_discover_tests)
    cmake_language(EVAL CODE "function(${command})\nendfunction()")
endforeach()

include(${ROOT}/CMakeLists.txt)

get_property(sources GLOBAL PROPERTY zelvora_source)
get_property(includes GLOBAL PROPERTY zelvora_include)
foreach(kind source include)
    foreach(path IN LISTS ${kind}s)
        _message(NOTICE "${kind} ${path}")
    endforeach()
endforeach()
