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
# The parts that need the browser engine. Linking the engine alone costs the program most of its
# memory and start-up time, so the program does not: it loads them as a module when the login
# window first opens. Tests link them in.
set(BROWSER_SOURCES login_browser login_window cookie_bridge browser_cookie certificate_policy)
list(TRANSFORM BROWSER_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/signin/)
set(BROWSER_FILES ${BROWSER_SOURCES})
list(TRANSFORM BROWSER_FILES APPEND .cpp)
list(TRANSFORM BROWSER_SOURCES APPEND .h)
list(APPEND BROWSER_FILES ${BROWSER_SOURCES})
list(REMOVE_ITEM GUI_SOURCES ${BROWSER_FILES})

file(GLOB GUI_FORMS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/forms/*.ui)
qt6_wrap_ui(GUI_FORM_HEADERS ${GUI_FORMS})
file(GLOB GUI_RESOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.qrc)

add_library(corvane_gui STATIC ${GUI_SOURCES} ${GUI_FORM_HEADERS} ${GUI_RESOURCES})
target_include_directories(corvane_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(corvane_gui PUBLIC corvane_qt_common corvane_core Qt6::Widgets Qt6::Network)
target_compile_definitions(corvane_gui PRIVATE CORVANE_BROWSER_MODULE="libcorvane_browser.so")

# corvane_browser: the browser parts for the tests; corvane_browser_module: the same for the
# program, loaded at run time from the executable's folder.
add_library(corvane_browser STATIC ${BROWSER_FILES})
target_link_libraries(corvane_browser PUBLIC corvane_gui Qt6::WebEngineWidgets)
set(BROWSER_CORE_FILES platform/cookie service/login_values service/clear_domain_cookies
    service/certificate_trust web/browser_cookies)
list(TRANSFORM BROWSER_CORE_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
list(TRANSFORM BROWSER_CORE_FILES APPEND .cpp)
add_library(corvane_browser_core OBJECT ${BROWSER_CORE_FILES})
set_target_properties(corvane_browser_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(corvane_browser_core PRIVATE ${CORVANE_CORE_CHARSET})
target_include_directories(corvane_browser_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_library(corvane_browser_module MODULE ${BROWSER_FILES} $<TARGET_OBJECTS:corvane_browser_core>)
set_target_properties(corvane_browser_module PROPERTIES OUTPUT_NAME corvane_browser
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# The module's calls into the program's own code resolve to the executable's copies, which it
# exports; the core is not built position-independent, so it cannot be linked in twice. The
# core files the module needs and the program does not use are compiled into the module.
target_include_directories(corvane_browser_module PRIVATE
    $<TARGET_PROPERTY:corvane_gui,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(corvane_browser_module PRIVATE Qt6::WebEngineWidgets Qt6::Widgets
    Qt6::Network OpenSSL::Crypto)
add_dependencies(corvane_browser_module corvane_gui)

add_executable(corvane ${CMAKE_CURRENT_SOURCE_DIR}/shell/main.cpp)
target_link_libraries(corvane PRIVATE corvane_gui)
set_target_properties(corvane PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(corvane corvane_browser_module)
