# Installation and the Debian package.
#
# The program looks for its data beside its own file (the run directory is
# the folder of /proc/self/exe, which the kernel gives with every symbolic
# link resolved), so it is installed with the sample data in one folder of its
# own and reached from bin/ through a relative link:
#
#   <prefix>/lib/card-browser/card-browser
#   <prefix>/lib/card-browser/Configuration/...
#   <prefix>/lib/card-browser/1级图标.jpg
#   <prefix>/bin/card-browser -> ../lib/card-browser/card-browser
#   <prefix>/share/applications/<id>.desktop
#   <prefix>/share/icons/hicolor/128x128/apps/<id>.png
#   <prefix>/share/metainfo/<id>.metainfo.xml
#   <prefix>/share/doc/card-browser/duktape-copyright
#
# Included from the top CMakeLists after the card-browser target exists.
include(GNUInstallDirs)

# The desktop entry's file name, the icon's name and the AppStream component
# id are one reverse-DNS name.
set(CB_APP_ID "org.cardbrowser.CardBrowser" CACHE STRING "Desktop and AppStream id")
# The date of the release PROJECT_VERSION names; moves with the version.
set(CB_RELEASE_DATE "2026-12-12")
set(CB_INSTALL_APPDIR lib/card-browser)

install(TARGETS card-browser RUNTIME DESTINATION ${CB_INSTALL_APPDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/sample/ DESTINATION ${CB_INSTALL_APPDIR})

# The link is made in the build tree and installed as it is: file(INSTALL)
# keeps a link a link, and a relative one stays right under any prefix.
set(link_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${link_dir})
cmake_path(RELATIVE_PATH CB_INSTALL_APPDIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR}
           OUTPUT_VARIABLE link_target)
file(CREATE_LINK ${link_target}/card-browser ${link_dir}/card-browser SYMBOLIC)
install(FILES ${link_dir}/card-browser DESTINATION ${CMAKE_INSTALL_BINDIR})

set(desktop_dir ${PROJECT_SOURCE_DIR}/data/desktop)
configure_file(${desktop_dir}/card-browser.desktop.in
               ${CMAKE_BINARY_DIR}/desktop/${CB_APP_ID}.desktop @ONLY)
configure_file(${desktop_dir}/card-browser.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${CB_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${CB_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${CB_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
# Duktape is built into the program; its licence goes with it.
install(FILES /usr/share/doc/duktape-dev/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME duktape-copyright OPTIONAL)
install(FILES ${desktop_dir}/icon-128.png
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/128x128/apps
        RENAME ${CB_APP_ID}.png)

# cpack -G DEB: the same tree under /usr. The libraries the program links
# (Qt, ICU, the C++ runtime) come from dpkg-shlibdeps; libcurl, which it opens
# at run time, and the CJK fonts it draws its text with are named here.
set(CPACK_PACKAGE_NAME card-browser)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The card-browser developers")
set(CPACK_PACKAGE_CONTACT "The card-browser developers <card-browser@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Browser for the cards of a set of game characters")
set(CPACK_PACKAGE_DESCRIPTION "Shows the roles of a card game in one list and the chosen role's \
sixteen cards (picture, name, description) in another, with English descriptions \
shown in Chinese. Comes with a sample set of four roles.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own words (buttons, dialogs, the command-line parser) in Chinese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, fonts-noto-cjk, qt6-translations-l10n")
# HTTPS to the translation service checks the server against these.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
include(CPack)

# Installs into a temporary prefix, validates the desktop files, starts the
# installed program, builds and reads the package, and runs the packaged
# program on data of its own against translation-standin. A sanitizer build's
# program is not what gets installed, so the check runs in plain builds only.
if(CB_BUILD_TESTS AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  add_test(NAME install_and_package
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CB_APP_ID}
                   $<TARGET_FILE:translation-standin>)
  set_tests_properties(install_and_package PROPERTIES
    LABELS "install" TIMEOUT 300
    ENVIRONMENT "CMAKE_COMMAND=${CMAKE_COMMAND};CPACK_COMMAND=${CMAKE_CPACK_COMMAND}")
endif()
