# The program reads its files beside its executable, so it is installed as a program folder
# <prefix>/lib/vexotodo with a link <prefix>/bin/vexotodo pointing into it.
set(VEXO_PROGRAM_DIR lib/vexotodo)

install(TARGETS vexotodo vexotodo-export RUNTIME DESTINATION ${VEXO_PROGRAM_DIR})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/classes.dat DESTINATION ${VEXO_PROGRAM_DIR})

set(VEXO_LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${VEXO_LINK_DIR})
foreach(program vexotodo vexotodo-export)
  file(CREATE_LINK ../${VEXO_PROGRAM_DIR}/${program} ${VEXO_LINK_DIR}/${program} SYMBOLIC)
  install(FILES ${VEXO_LINK_DIR}/${program} DESTINATION bin)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/examples/sample-list.xml DESTINATION share/doc/vexotodo/examples)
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

set(CPACK_PACKAGE_NAME vexotodo)
set(CPACK_PACKAGE_VENDOR "VexoTODO developers")
set(CPACK_PACKAGE_CONTACT "VexoTODO developers <developers@vexotodo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop to-do list organiser")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The forms are laid out for Arial; Liberation Sans has the same metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
