# `cmake --install build --prefix P` and `cpack -G DEB` (from the build folder).
#
# The program folder is installed whole to P/lib/zorvel: ZVL2, its tools, the library and the
# data files, read from there and never written. P/bin/ZVL2 is a link to the program there,
# which finds its folder through the link. Each user's files go to the user's own folder
# (~/.local/share/zorvel): the program folder carries the mark "zorvel-installed", which tells
# the program it was installed, so even root, who could write there, gets a folder of its own.

set(ZVL_INSTALL_APPDIR lib/zorvel)
# Installing and packaging take what was built (make build / make test); they build nothing
# themselves, so the package test does not rebuild the tree it runs in.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS ZVL2 zvl2dos pgp mixmaste RUNTIME DESTINATION ${ZVL_INSTALL_APPDIR})
install(TARGETS VESKOR32 LIBRARY DESTINATION ${ZVL_INSTALL_APPDIR} NAMELINK_SKIP)
file(GLOB zvl_data_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
list(FILTER zvl_data_files EXCLUDE REGEX "/CMakeLists\\.txt$")
install(FILES ${zvl_data_files} DESTINATION ${ZVL_INSTALL_APPDIR})
# The message book template; the first run copies it into each user's own Books folder.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Books DESTINATION ${ZVL_INSTALL_APPDIR})
# The mark of an installed program folder (kInstalledMarkName); a build tree never has it.
file(WRITE ${CMAKE_BINARY_DIR}/zorvel-installed
     "This folder was installed: Zorvel keeps each user's files in the user's own folder.\n")
install(FILES ${CMAKE_BINARY_DIR}/zorvel-installed DESTINATION ${ZVL_INSTALL_APPDIR})

install(CODE "
  set(zvl_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${zvl_bin}\")
  message(STATUS \"Installing: \${zvl_bin}/ZVL2\")
  file(CREATE_LINK ../${ZVL_INSTALL_APPDIR}/ZVL2 \"\${zvl_bin}/ZVL2\" SYMBOLIC)
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zorvel.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zorvel.svg
        DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME zorvel)
set(CPACK_PACKAGE_VENDOR "Zorvel")
set(CPACK_PACKAGE_CONTACT "Zorvel developers <zorvel@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "anonymous e-mail and Usenet posting through remailer chains")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvel sends anonymous e-mail and Usenet posts through remailer chains, manages nyms, \
retrieves mail and news, decrypts with GnuPG and keeps remailer statistics.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
# The libraries the programs link come from dpkg-shlibdeps; GnuPG is run, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnupg, gpg-agent")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info")
include(CPack)
