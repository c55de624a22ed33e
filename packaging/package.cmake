# The packages: a .deb and an .rpm made by CPack from the install rules below
# (make package). Their version is the project's version; the module's and
# lsexits' version texts are their own (see CHANGELOG.md).
#
#   /var/mqm/exits64/talvek, lsexits   the module and the listing tool, 0755; the
#                                       package's scripts give them to mqm
#   /usr/bin/talvek-check               the dry run, on the PATH
#   /usr/share/man/man1, man5           the manual pages
#   /usr/share/doc/talvek/              README, CHANGELOG, copyright, examples/
#                                       (the sample talvek.ini among them)
# No talvek.ini is shipped: an administrator's file is never replaced.

set(TALVEK_MAINTAINER "talvek maintainers <maintainers@talvek.example>")
string(REGEX REPLACE "/$" "" TALVEK_EXIT_DIR_NOSLASH "${TALVEK_EXIT_DIR}")
# Destinations below the packages' root "/", relative: CPack takes a file installed
# to an absolute path for a configuration file (which an upgrade would not replace).
string(REGEX REPLACE "^/" "" exit_dest "${TALVEK_EXIT_DIR_NOSLASH}")
set(TALVEK_DOC_DIR "/usr/share/doc/talvek")
set(doc_dest "usr/share/doc/talvek")
set(pkg "${CMAKE_BINARY_DIR}/packaging")

install(TARGETS talvek LIBRARY DESTINATION "${exit_dest}"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                    WORLD_READ WORLD_EXECUTE)
install(TARGETS lsexits RUNTIME DESTINATION "${exit_dest}")
install(TARGETS talvek_check RUNTIME DESTINATION usr/bin)

# Manual pages, compressed as the distributions install them.
find_program(GZIP gzip REQUIRED)
set(man_gz)
foreach(page talvek-check.1 lsexits.1 talvek.ini.5)
  add_custom_command(OUTPUT "${pkg}/${page}.gz"
      COMMAND ${GZIP} -9nc "${CMAKE_SOURCE_DIR}/man/${page}" > "${pkg}/${page}.gz"
      DEPENDS "${CMAKE_SOURCE_DIR}/man/${page}" VERBATIM)
  list(APPEND man_gz "${pkg}/${page}.gz")
  string(REGEX MATCH "[0-9]$" section "${page}")
  install(FILES "${pkg}/${page}.gz" DESTINATION "usr/share/man/man${section}")
endforeach()

# The Debian changelog of this version, pointing at CHANGELOG.md.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${pkg}/changelog"
     "talvek (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}: see /usr/share/doc/talvek/CHANGELOG.md.gz.\n\n"
     " -- ${TALVEK_MAINTAINER}  ${changelog_date}\n")
add_custom_command(OUTPUT "${pkg}/changelog.gz" "${pkg}/CHANGELOG.md.gz" "${pkg}/README.md.gz"
    COMMAND ${GZIP} -9nc "${pkg}/changelog" > "${pkg}/changelog.gz"
    COMMAND ${GZIP} -9nc "${CMAKE_SOURCE_DIR}/CHANGELOG.md" > "${pkg}/CHANGELOG.md.gz"
    COMMAND ${GZIP} -9nc "${CMAKE_SOURCE_DIR}/README.md" > "${pkg}/README.md.gz"
    DEPENDS "${pkg}/changelog" "${CMAKE_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_SOURCE_DIR}/README.md"
    VERBATIM)
add_custom_target(talvek_package_files ALL DEPENDS ${man_gz} "${pkg}/changelog.gz")
install(FILES "${pkg}/changelog.gz" "${pkg}/CHANGELOG.md.gz" "${pkg}/README.md.gz"
        "${CMAKE_SOURCE_DIR}/packaging/copyright" DESTINATION "${doc_dest}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/examples/" DESTINATION "${doc_dest}/examples")
# The queue manager loads its exits from /var/mqm/exits64: see the README.
install(FILES "${CMAKE_SOURCE_DIR}/packaging/lintian-overrides" RENAME talvek
        DESTINATION usr/share/lintian/overrides)

# The scripts, with the path rule of make install in the one before unpacking.
file(READ "${CMAKE_SOURCE_DIR}/tools/pathwalk.sh" TALVEK_PATHWALK)
foreach(script preinst postinst)
  configure_file("${CMAKE_SOURCE_DIR}/packaging/${script}.in" "${pkg}/scripts/${script}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_PACKAGE_NAME talvek)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TALVEK_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "talvek")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "channel auto-definition exit for IBM MQ queue managers")
set(CPACK_PACKAGE_DESCRIPTION "A channel auto-definition exit that admits or refuses automatically\n\
defined channels by type, partner address and channel name, and can set\n\
their connection name, MCA user and exits; with lsexits, which lists the\n\
installed exit modules, and talvek-check, the dry run and configuration\n\
check.")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB RPM)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_FILE_NAME "talvek-${PROJECT_VERSION}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${pkg}/scripts/preinst;${pkg}/scripts/postinst")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "Apache-2.0")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_URL "https://example.invalid/talvek")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PRE_INSTALL_SCRIPT_FILE "${pkg}/scripts/preinst")
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE "${pkg}/scripts/postinst")
set(CPACK_RPM_CHANGELOG_FILE "${pkg}/rpm-changelog")
string(TIMESTAMP rpm_changelog_date "%a %b %d %Y" UTC)
file(WRITE "${pkg}/rpm-changelog"
     "* ${rpm_changelog_date} ${TALVEK_MAINTAINER} - ${PROJECT_VERSION}-1\n"
     "- Release ${PROJECT_VERSION}: see CHANGELOG.md\n")
# Directories that belong to the system or to the queue manager's installation.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /var /var/mqm "${TALVEK_EXIT_DIR_NOSLASH}"
    /usr/share/man /usr/share/man/man1 /usr/share/man/man5 /usr/share/doc)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none\n%define packager ${TALVEK_MAINTAINER}")

include(CPack)
