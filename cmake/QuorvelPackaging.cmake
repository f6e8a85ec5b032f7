# Install rules and the Debian package.
#
#   cmake --install build --prefix /usr        programs, demo, icons, desktop entry, AppStream
#                                              metainfo, man pages, translations, documentation
#   cpack --config build/CPackConfig.cmake -G DEB
#
# Installed layout (relative to the prefix, GNUInstallDirs names):
#   BINDIR/quorvel, quorvel-grade, quorvel-sheet, quorvel-template (+ quorvel-results)
#   LIBDIR/quorvel/quorvel-opencv-codecs.so   the module through which quorvel-grade reads
#                                      pictures other than JPEG and PNG (picture_codec/)
#   DATADIR/quorvel/demo/             the demo template, key and camera frames
#   DATADIR/quorvel/translations/     the .qm files (see quorvel_install_translations)
#   DATADIR/applications/ID.desktop, DATADIR/metainfo/ID.metainfo.xml
#   DATADIR/icons/hicolor/NxN/apps/ID.png, .../scalable/apps/ID.svg
#   MANDIR/man1/PROGRAM.1.gz          made from each program's --help by help2man
#   DATAROOTDIR/doc/quorvel/          README, copyright, changelog
# The program looks for its data at <its own folder>/../share/quorvel, so an installed copy
# finds its files wherever the prefix is, and a build tree falls back to the source tree.
#
# The developer tools (quorvel-accuracy, quorvel-camera-measure, quorvel-answers-preview) are not
# installed: they measure the reader, time cameras and preview a dialog, and remake the demo, all
# of which is work on the sources, not in a classroom.

include(GNUInstallDirs)

set(QUORVEL_APP_ID "org.example.quorvel" CACHE STRING
    "Reverse-DNS id of the desktop entry, AppStream component and icon")
set(QUORVEL_PACKAGE_CONTACT "Quorvel developers <developers@quorvel.example.org>" CACHE STRING
    "Maintainer of the Debian package: name <address>")
set(QUORVEL_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the package")
set(QUORVEL_PACKAGE_LICENSE "LicenseRef-proprietary" CACHE STRING
    "SPDX expression of the license for the AppStream metainfo")

set(QUORVEL_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/quorvel")
set(QUORVEL_INSTALL_DEMODIR "${QUORVEL_INSTALL_DATADIR}/demo")
set(QUORVEL_INSTALL_TRANSLATIONSDIR "${QUORVEL_INSTALL_DATADIR}/translations")
# Debian wants /usr/share/doc/<package>; GNUInstallDirs' default would use the project name.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(QUORVEL_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel")
else()
  set(QUORVEL_INSTALL_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
endif()

# The program finds its data as <bindir>/../share/quorvel; other layouts would lose the demo.
cmake_path(APPEND CMAKE_INSTALL_BINDIR ".." "${QUORVEL_INSTALL_DATADIR}" OUTPUT_VARIABLE _data)
cmake_path(NORMAL_PATH _data)
if(NOT _data STREQUAL "share/quorvel")
  message(WARNING "quorvel looks for its data at <bindir>/../share/quorvel, but "
                  "CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR put it at ${_data}")
endif()

set(_pkg_src "${PROJECT_SOURCE_DIR}/packaging")
set(_pkg_out "${PROJECT_BINARY_DIR}/packaging")

# ---- Programs --------------------------------------------------------------------------------
# Program name and the one-line description of its man page. Programs whose target does not
# exist in this build (no GUI, or not written yet) are skipped.
set(_quorvel_programs
  "quorvel|grade multiple-choice answer sheets live from a webcam"
  "quorvel-grade|grade photos and scans of filled-in answer sheets"
  "quorvel-sheet|make printable answer sheets with their templates and answer keys"
  "quorvel-template|scramble, unscramble and check Quorvel template files"
  "quorvel-results|work with the scores of graded answer sheets")

set(QUORVEL_INSTALLED_PROGRAMS "")
foreach(entry ${_quorvel_programs})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 program)
  if(TARGET ${program})
    list(APPEND QUORVEL_INSTALLED_PROGRAMS ${program})
    # Qt's project set-up gives every program an $ORIGIN/../lib search path; we install no
    # libraries to link with (the one module is opened by its full path), and Debian asks
    # packaged programs to carry no search path.
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# ---- Man pages from --help ---------------------------------------------------------------------
find_program(QUORVEL_HELP2MAN help2man)
find_program(QUORVEL_GZIP gzip)
set(_man_pages "")
# The pages are made by running the programs, so not in sanitizer builds (leak reports at exit)
# nor for another machine.
if(QUORVEL_SANITIZE OR CMAKE_CROSSCOMPILING)
  message(STATUS "sanitizer or cross build: no man pages")
elseif(QUORVEL_HELP2MAN AND QUORVEL_GZIP)
  foreach(entry ${_quorvel_programs})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page "${_pkg_out}/man/${program}.1")
    # help2man names the page after the program it runs: a wrapper of the same name passes the
    # help text through help-filter.awk.
    set(wrapper "${_pkg_out}/man/help/${program}")
    file(GENERATE OUTPUT "${wrapper}"
         CONTENT "#!/bin/sh\n\"$<TARGET_FILE:${program}>\" \"$@\" | awk -f \"${_pkg_src}/man/help-filter.awk\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set(inputs ${program} "${_pkg_src}/man/common.h2m" "${_pkg_src}/man/help-filter.awk")
    if(EXISTS "${_pkg_src}/man/${program}.h2m")
      list(APPEND inputs "${_pkg_src}/man/${program}.h2m")
    endif()
    # --version-string: the programs have no --version. The page's date comes from
    # SOURCE_DATE_EPOCH when it is set, so a package build can be repeated byte for byte.
    add_custom_command(
      OUTPUT "${page}.gz"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_pkg_out}/man"
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${QUORVEL_HELP2MAN} --no-info --section=1
              "--name=${summary}" "--version-string=${PROJECT_VERSION}"
              "--source=Quorvel ${PROJECT_VERSION}" "--manual=Quorvel manual"
              "--opt-include=${_pkg_src}/man/${program}.h2m"
              "--include=${_pkg_src}/man/common.h2m"
              "--output=${page}" "${wrapper}"
      COMMAND ${QUORVEL_GZIP} -9nf "${page}"
      DEPENDS ${inputs}
      VERBATIM)
    list(APPEND _man_pages "${page}.gz")
  endforeach()
  add_custom_target(quorvel_man_pages ALL DEPENDS ${_man_pages})
  install(FILES ${_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  message(STATUS "help2man or gzip not found: no man pages (scripts/install-deps.sh installs them)")
endif()

# ---- Demo --------------------------------------------------------------------------------------
install(DIRECTORY "${PROJECT_SOURCE_DIR}/demo/" DESTINATION "${QUORVEL_INSTALL_DEMODIR}"
        PATTERN README EXCLUDE)

# ---- Translations ------------------------------------------------------------------------------
# Translation files (.qm) are installed where the program looks for them. A folder adds its files,
# from anywhere in the tree and before or after this module is read, with
#   set_property(GLOBAL APPEND PROPERTY QUORVEL_TRANSLATIONS ${qm_files})
#   set_property(GLOBAL APPEND PROPERTY QUORVEL_TRANSLATION_TARGETS ${target_that_makes_them})
# or, after this module, quorvel_install_translations(${qm_files}).
function(quorvel_install_translations)
  install(FILES ${ARGN} DESTINATION "${QUORVEL_INSTALL_TRANSLATIONSDIR}")
endfunction()
get_property(_translations GLOBAL PROPERTY QUORVEL_TRANSLATIONS)
if(_translations)
  quorvel_install_translations(${_translations})
endif()

# ---- Desktop entry, AppStream metainfo, icons --------------------------------------------------
# Dates of the release and the change log: SOURCE_DATE_EPOCH when it is set (string(TIMESTAMP)
# reads it), so that a package build can be repeated byte for byte; else the configure time.
string(TIMESTAMP QUORVEL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUORVEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP QUORVEL_COPYRIGHT_YEAR "%Y" UTC)
set(QUORVEL_PROVIDED_BINARIES "")
foreach(program ${QUORVEL_INSTALLED_PROGRAMS})
  string(APPEND QUORVEL_PROVIDED_BINARIES "\n    <binary>${program}</binary>")
endforeach()
# The desktop entry, metainfo and icons belong to the window program (no GUI build, none).
if(TARGET quorvel)
  configure_file("${_pkg_src}/quorvel.desktop.in" "${_pkg_out}/${QUORVEL_APP_ID}.desktop" @ONLY)
  configure_file("${_pkg_src}/quorvel.metainfo.xml.in" "${_pkg_out}/${QUORVEL_APP_ID}.metainfo.xml"
                 @ONLY)
  install(FILES "${_pkg_out}/${QUORVEL_APP_ID}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${_pkg_out}/${QUORVEL_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

  # The program's own window icon is the source of every size.
  set(QUORVEL_ICON_SVG "${PROJECT_SOURCE_DIR}/ui/widgets/resources/icons/app.svg")
  set(QUORVEL_ICON_SIZES 16 24 32 48 64 128 256)
  find_program(QUORVEL_RSVG_CONVERT rsvg-convert)
  find_program(QUORVEL_MAGICK NAMES magick convert)
  set(_icons "")
  foreach(size ${QUORVEL_ICON_SIZES})
    set(png "${_pkg_out}/icons/${size}x${size}/${QUORVEL_APP_ID}.png")
    if(QUORVEL_RSVG_CONVERT)
      set(render ${QUORVEL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
                 --output=${png} ${QUORVEL_ICON_SVG})
    elseif(QUORVEL_MAGICK)
      # No date chunks, so that the pictures are the same on every build.
      set(render ${QUORVEL_MAGICK} -background none -density 1200 ${QUORVEL_ICON_SVG}
                 -resize ${size}x${size} -define png:exclude-chunks=date,time -strip png32:${png})
    else()
      message(WARNING "neither rsvg-convert nor ImageMagick found: no PNG icons")
      break()
    endif()
    add_custom_command(
      OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_pkg_out}/icons/${size}x${size}"
      COMMAND ${render}
      DEPENDS "${QUORVEL_ICON_SVG}"
      VERBATIM)
    list(APPEND _icons "${png}")
    install(FILES "${png}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
  add_custom_target(quorvel_icons ALL DEPENDS ${_icons})
  install(FILES "${QUORVEL_ICON_SVG}" RENAME "${QUORVEL_APP_ID}.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
endif()

# ---- Documentation -----------------------------------------------------------------------------
# Debian asks for the changelog and larger documents gzipped without a time stamp.
set(QUORVEL_PACKAGE_VERSION "${PROJECT_VERSION}-${QUORVEL_PACKAGE_RELEASE}")
configure_file("${_pkg_src}/changelog.Debian.in" "${_pkg_out}/doc/changelog.Debian" @ONLY)
configure_file("${_pkg_src}/copyright.in" "${_pkg_out}/doc/copyright" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/README.md" "${_pkg_out}/doc/README.md" COPYONLY)
set(_docs "")
if(QUORVEL_GZIP)
  foreach(doc changelog.Debian README.md)
    add_custom_command(
      OUTPUT "${_pkg_out}/doc/${doc}.gz"
      COMMAND ${QUORVEL_GZIP} -9nkf "${_pkg_out}/doc/${doc}"
      DEPENDS "${_pkg_out}/doc/${doc}"
      VERBATIM)
    list(APPEND _docs "${_pkg_out}/doc/${doc}.gz")
  endforeach()
  add_custom_target(quorvel_docs ALL DEPENDS ${_docs})
else()
  set(_docs "${_pkg_out}/doc/changelog.Debian" "${_pkg_out}/doc/README.md")
endif()
install(FILES ${_docs} "${_pkg_out}/doc/copyright" DESTINATION "${QUORVEL_INSTALL_DOCDIR}")
# The README links the documents and pictures of docs/: they go beside it, so the links hold.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${QUORVEL_INSTALL_DOCDIR}/docs"
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

# ---- Debian package ----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUORVEL_UPDATE_URL}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grades multiple-choice answer sheets from a webcam")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${QUORVEL_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_UPDATE_URL}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the programs link come from dpkg-shlibdeps; what Qt loads at run time has to be
# named: the X11 and Wayland platform plugins. (The SVG icon engine comes with libqt6svg6, which
# the programs link.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The window's texts are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
file(READ "${_pkg_src}/description.txt" _description)
string(STRIP "${_description}" _description)
# CPack puts the summary in front as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${_description}")
include(CPack)

# Everything the install rules take, without the tests and developer tools: the package script
# builds only this before running cpack.
add_custom_target(quorvel_install_files)
add_dependencies(quorvel_install_files ${QUORVEL_INSTALLED_PROGRAMS} quorvel_opencv_codecs
                 quorvel_icons)
get_property(_translation_targets GLOBAL PROPERTY QUORVEL_TRANSLATION_TARGETS)
foreach(target quorvel_man_pages quorvel_docs ${_translation_targets})
  if(TARGET ${target})
    add_dependencies(quorvel_install_files ${target})
  endif()
endforeach()
