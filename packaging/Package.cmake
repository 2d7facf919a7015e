# The Debian package, made by CPack from the install rules: cpack -G DEB in the build
# folder. Depends is worked out from the installed binaries (dpkg-shlibdeps); the
# encoders and gain tools the converter runs are recommended, not required, since
# each output format needs only its own.
set(CPACK_PACKAGE_NAME zelvic)
set(CPACK_PACKAGE_VENDOR "The Zelvic developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Audio converter that keeps every tag and cover")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Zelvic developers <zelvic@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The modules are loaded by the executable, which provides the core they link to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ZELVIC_BIN_DIR})
# libsecret keeps the proxy password in the keyring and is loaded only when there is one;
# Qt's own translations give its dialogs the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "lame, flac, vorbis-tools, musepack-tools, wavpack, mp3gain, vorbisgain, xdg-utils, libsecret-1-0, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zelvic Audio Converter turns music files into MP3, FLAC, Ogg Vorbis, AAC, M4A,
Musepack, WavPack, WMA or Wave files and carries every tag, picture and rating
of the source into the new file. It also checks MP3 files for damage and shows
every tag field of a file, in a window or on the command line.")
include(CPack)
