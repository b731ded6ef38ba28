# The packages CPack builds from what `cmake --install` puts in place: a
# Debian package of the three programs on Linux (tools/package.sh), a zip of
# tbltool.exe, tblcli.exe, the samples and the manuals as text for Windows.
set(CPACK_PACKAGE_NAME tbltool)
set(CPACK_PACKAGE_VENDOR "The tbltool developers")
set(CPACK_PACKAGE_CONTACT "${TBL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the game server's .tbl data tables")
# Lines of at most 80 characters, as Debian's description wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tbltool edits the game server's binary data tables (.tbl files) record\n"
  "by record, with a Chinese interface and code page 936 texts kept byte for\n"
  "byte; a double-clicked .tbl file opens in its table's window.\n"
  "tblcli lists, shows, adds, saves, deletes, checks, compares, exports,\n"
  "imports and merges the same tables from the command line, with manual\n"
  "pages and bash and zsh completion. xmlexpand expands the include elements\n"
  "of the server's XML configuration.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tbltool-${PROJECT_VERSION}-win64")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the binaries link, found by dpkg-shlibdeps; Qt's platform
  # plugins are loaded at run time, so they are named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

include(CPack)
