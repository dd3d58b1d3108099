# Helpers shared by the per-folder CMake files.

# corvane_add_core_test(<name> SOURCES <files...> [LABELS <labels...>] [LIBS <libs...>]
#                       [TIMEOUT <seconds>])
# A GoogleTest program compiled in the core's code page and labelled "core". LIBS names the core
# areas it needs (corvane_web, corvane_json, ...); without it, the whole corvane_core.
function(corvane_add_core_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LABELS;LIBS" ${ARGN})
    if(NOT ARG_LIBS)
        set(ARG_LIBS corvane_core)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${CORVANE_CORE_CHARSET})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "core;${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# corvane_add_gui_test(<name> SOURCES <files...> [LIBS <libs...>])
# A test program on corvane_gui; runs on the offscreen platform.
function(corvane_add_gui_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LABELS;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE corvane_gui GTest::gtest ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "gui;${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, so that each
# area keeps its own build file.
function(corvane_add_subfolders)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
