# Install rules and the Debian package. `cmake --install` lays out the program, its login
# browser and tagging modules, the desktop entry, the icons and the AppStream file; `cpack` in the build
# tree makes corvane_<version>_<arch>.deb from them. The simulator is a test tool and is not
# installed.
set(CORVANE_APP_ID dev.corvane.Corvane)
set(desktop ${PROJECT_SOURCE_DIR}/resources/desktop)

install(TARGETS corvane RUNTIME DESTINATION bin)
# Found by the program in lib/corvane/modules beside its bin folder; a folder of its own, as
# nothing but the program loads them.
install(TARGETS corvane_browser_module corvane_tags_module
        LIBRARY DESTINATION lib/corvane/modules)
install(FILES ${desktop}/${CORVANE_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${desktop}/${CORVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/corvane-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${CORVANE_APP_ID}.png)
endforeach()

# Debian wants the copyright and a changelog compressed without a time stamp in its doc folder.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
execute_process(COMMAND gzip -9 -n -c ${desktop}/changelog OUTPUT_FILE ${changelog_gz})
install(FILES ${desktop}/copyright ${changelog_gz} DESTINATION share/doc/corvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Corvane developers <maintainers@corvane.dev>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvane developers <maintainers@corvane.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "song downloader for the Vesk music service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvane signs in to a Vesk music account in an embedded
browser, searches the catalogue, opens the account's playlists and downloads
songs as 128k or 320k MP3, APE or FLAC, tagged with title, artist and album.
Downloads run over several connections, queued, and resume after the program
is closed.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvane.dev/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl, the OpenSSL it runs on and libpsl are opened when first needed rather than linked,
# so dpkg-shlibdeps cannot see them: they are named here, beside what it finds. 7.85 brought
# the protocol-list options the program sets.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), libssl3 (>= 3.0.0), libpsl5 (>= 0.16.0)")
# Qt's own dialogs in Chinese, and a font for the program's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
# The module's calls into the program resolve against the executable, which no library
# provides: dpkg-shlibdeps is told to look for them there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
