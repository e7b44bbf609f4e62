# The Debian package (tools/deb.sh): what the install step puts under /usr,
# plus the files Debian asks of every package, made with CPack. Included
# from the top CMakeLists.txt, as CPack's settings must be made there.
include(GNUInstallDirs)

set(nuvrel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${nuvrel_doc_dir})

# Debian keeps changelogs and manual pages compressed, without a time stamp
# in the gzip header so that the package comes out the same each time.
find_program(NUVREL_GZIP gzip)
set(nuvrel_gzipped)
function(nuvrel_gzip source name)
  set(target ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${NUVREL_GZIP} -9nc ${source} > ${target}
    DEPENDS ${source} VERBATIM)
  set(nuvrel_gzipped ${nuvrel_gzipped} ${target} PARENT_SCOPE)
endfunction()
if(NUVREL_GZIP)
  nuvrel_gzip(${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${nuvrel_doc_dir})
  # Manual pages, wherever a folder of the project keeps them.
  file(GLOB nuvrel_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*/*.1)
  foreach(page IN LISTS nuvrel_man_pages)
    get_filename_component(name ${page} NAME)
    nuvrel_gzip(${page} ${name})
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(packaging_files ALL DEPENDS ${nuvrel_gzipped})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a black-and-white picture into nonogram clues")
# The summary is the package's synopsis; CPack puts this below it, each line
# indented by one space.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Nuvrel reads a black-and-white BMP picture and writes the clues of its
nonogram: the lengths of the runs of black pixels in every column and every
row, as a plain text file. The window program nuvrel does it from a small
form; the command-line tool nuvrel-clues from scripts, and it also makes a
puzzle sheet to print, as PDF or SVG, or the sheet's answer.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Nuvrel developers <nuvrel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies as dpkg-shlibdeps finds them in the programs, and the font
# the sheets are set in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
