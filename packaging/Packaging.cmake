# Where `cmake --install` puts the program and what a desktop expects beside
# it, and the Debian package CPack builds from the same rules.

include(GNUInstallDirs)

set(VIEWER_PACKAGE_NAME dxf-viewer)
set(VIEWER_PACKAGE_CONTACT "dxf-viewer developers <dxf-viewer@users.noreply.example.org>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
set(VIEWER_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VIEWER_PACKAGE_NAME})

install(TARGETS viewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dxf-viewer.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# File managers ask the program itself for previews of the drawings it opens.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dxf-viewer.thumbnailer
        DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dxf-viewer.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${VIEWER_DOC_DIR})

# Debian wants the manual page and the changelog compressed, without a
# timestamp in the gzip header so that rebuilds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PKG ${VIEWER_PACKAGE_NAME})
set(VERSION ${PROJECT_VERSION})
set(CONTACT "${VIEWER_PACKAGE_CONTACT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY
               NEWLINE_STYLE UNIX)
foreach(doc
        "${CMAKE_CURRENT_LIST_DIR}/viewer.1|viewer.1.gz"
        "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog|changelog.gz")
  string(REPLACE "|" ";" doc "${doc}")
  list(GET doc 0 source)
  list(GET doc 1 target)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target}
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target}
    DEPENDS ${source} VERBATIM)
  list(APPEND VIEWER_COMPRESSED_DOCS ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target})
endforeach()
add_custom_target(packaging_docs ALL DEPENDS ${VIEWER_COMPRESSED_DOCS})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/viewer.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${VIEWER_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VIEWER_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VIEWER_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps turns the libraries the program links into Debian package
# names with the versions the build needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The status texts are Japanese; without a font that has their glyphs they
# show as boxes.
# Raster images in TIFF need Qt's extra image plugins (PNG, JPEG and BMP
# come with Qt itself).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic, qt6-image-formats-plugins")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for two-dimensional DXF and DWG drawings")
# CPack puts the summary first and indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small desktop program that fits a drawing into its window and lets the
user navigate it: zoom into a box dragged with the right mouse button, zoom
about the pointer with the wheel or the page keys, pan with the middle
button or the arrow keys, and refit with Home. The status bar shows the
world coordinates under the pointer and the time of the last redraw.")
include(CPack)

if(VIEWER_TESTS)
  set(deb_dir ${CMAKE_CURRENT_BINARY_DIR}/package-test)
  set(script ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/package_test.sh)
  add_test(NAME package.build COMMAND bash ${script} build ${CMAKE_BINARY_DIR} ${deb_dir})
  set_tests_properties(package.build PROPERTIES FIXTURES_SETUP deb)
  set(checks contents starts)
  # lintian is no build dependency; where it is installed, it judges the package too.
  find_program(LINTIAN_PROGRAM lintian)
  if(LINTIAN_PROGRAM)
    list(APPEND checks lintian)
  endif()
  foreach(check ${checks})
    add_test(NAME package.${check} COMMAND bash ${script} ${check} ${deb_dir})
    set_tests_properties(package.${check} PROPERTIES FIXTURES_REQUIRED deb)
  endforeach()
  add_test(NAME package.thumbnails COMMAND bash ${script} thumbnails ${deb_dir}
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/dxf/line_R2018.dxf
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/dwg/sample_AC1015.dwg)
  set_tests_properties(package.thumbnails PROPERTIES FIXTURES_REQUIRED deb)
  set_tests_properties(package.build package.contents package.starts package.thumbnails
    PROPERTIES LABELS package TIMEOUT 180)
  if(LINTIAN_PROGRAM)
    set_tests_properties(package.lintian PROPERTIES LABELS package TIMEOUT 300)
  endif()
endif()
