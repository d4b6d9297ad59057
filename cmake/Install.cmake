# The program reads its files beside its executable, so it is installed as a program folder
# <prefix>/lib/vexotodo with a link <prefix>/bin/vexotodo pointing into it.
set(VEXO_PROGRAM_DIR lib/vexotodo)

install(TARGETS vexotodo vexotodo-export vexotodo-sync RUNTIME DESTINATION ${VEXO_PROGRAM_DIR})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/classes.dat DESTINATION ${VEXO_PROGRAM_DIR})

set(VEXO_LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${VEXO_LINK_DIR})
foreach(program vexotodo vexotodo-export vexotodo-sync)
  file(CREATE_LINK ../${VEXO_PROGRAM_DIR}/${program} ${VEXO_LINK_DIR}/${program} SYMBOLIC)
  install(FILES ${VEXO_LINK_DIR}/${program} DESTINATION bin)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/examples/sample-list.xml ${PROJECT_SOURCE_DIR}/data/systemd/sync.conf.example
        DESTINATION share/doc/vexotodo/examples)
# The sync every few minutes, for the user to enable: systemctl --user enable --now vexotodo-sync.timer
install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/vexotodo-sync.service ${PROJECT_SOURCE_DIR}/data/systemd/vexotodo-sync.timer
        DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.vexotodo.VexoTODO.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.vexotodo.VexoTODO.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.vexotodo.VexoTODO.mime.xml
        DESTINATION share/mime/packages RENAME org.vexotodo.VexoTODO.xml)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.vexotodo.VexoTODO.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/org.vexotodo.VexoTODO.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog go into the package compressed, as Debian has them.
set(VEXO_GZIP_DIR ${CMAKE_BINARY_DIR}/gzipped)
set(gzipped_files)
foreach(source docs/man/vexotodo.1 docs/man/vexotodo-export.1 docs/man/vexotodo-sync.1 data/package/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${VEXO_GZIP_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${VEXO_GZIP_DIR}/${name}
    COMMAND gzip -9nf ${VEXO_GZIP_DIR}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND gzipped_files ${VEXO_GZIP_DIR}/${name}.gz)
endforeach()
add_custom_target(vexotodo_gzipped_docs ALL DEPENDS ${gzipped_files})
install(FILES ${VEXO_GZIP_DIR}/vexotodo.1.gz ${VEXO_GZIP_DIR}/vexotodo-export.1.gz ${VEXO_GZIP_DIR}/vexotodo-sync.1.gz
        DESTINATION share/man/man1)
install(FILES ${VEXO_GZIP_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/data/package/copyright
        DESTINATION share/doc/vexotodo)

set(CPACK_PACKAGE_NAME vexotodo)
set(CPACK_PACKAGE_VENDOR "VexoTODO developers")
set(CPACK_PACKAGE_CONTACT "VexoTODO developers <developers@vexotodo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop to-do list organiser")
set(CPACK_PACKAGE_DESCRIPTION
    "VexoTODO keeps one task list per file: a title, your own colour
categories and tasks with a priority class (A to D, done, delete), a
category, a creation stamp and a text that you type straight into its
row on a scrolling board.

Lists are filtered by class and category, sorted by two keys, saved,
and exported as plain text, an HTML page or an iCalendar file that
calendar programs read. The command vexotodo-export writes the same
exports without a window; vexotodo-sync keeps a list and a CalDAV
calendar collection in step both ways, from a systemd user timer.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.vexotodo.example")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The forms are laid out for Arial; Liberation Sans has the same metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The build stamp that the program writes beside itself when run as root is removed on purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
