# corvane_gui: the Qt windows that wire events to core calls and show results; corvane: main().
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets Network)

# Small Qt helpers (text conversion) that every Qt folder uses; it sits below all of them.
file(GLOB QT_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt_common/*.cpp)
add_library(corvane_qt_common STATIC ${QT_COMMON_SOURCES})
target_include_directories(corvane_qt_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvane_qt_common PUBLIC corvane_core Qt6::Core)

file(GLOB_RECURSE GUI_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/settings_ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/settings_ui/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/appearance/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/appearance/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/signin/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/signin/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/pipeline_ui/*.h)
list(FILTER GUI_SOURCES EXCLUDE REGEX ".*/shell/main\\.cpp$")

file(GLOB GUI_FORMS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/forms/*.ui)
qt6_wrap_ui(GUI_FORM_HEADERS ${GUI_FORMS})
file(GLOB GUI_RESOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.qrc)

add_library(corvane_gui STATIC ${GUI_SOURCES} ${GUI_FORM_HEADERS} ${GUI_RESOURCES})
target_include_directories(corvane_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(corvane_gui PUBLIC corvane_qt_common corvane_core Qt6::Widgets Qt6::WebEngineWidgets Qt6::Network)

add_executable(corvane ${CMAKE_CURRENT_SOURCE_DIR}/shell/main.cpp)
target_link_libraries(corvane PRIVATE corvane_gui)
