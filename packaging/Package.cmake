# The Debian package made by `cpack -G DEB` in the build folder: both programs, both
# command-line front ends, the simulated meter, desktop entries and icons, manual
# pages made from the programs' own --help, bash completion, the copyright file and
# a changelog made from the version. Included from the top-level CMakeLists.txt.
include(GNUInstallDirs)
set(QP_PACKAGE_NAME quarvel-prollen)
set(QP_PACKAGE_MAINTAINER
    "Quarvel and Prollen maintainers <maintainers@users.noreply.c-seed-62544e2c.example>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")
set(qp_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${QP_PACKAGE_NAME})
set(qp_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${qp_out}/man)

set(qp_programs quarvel prollen quarvel-cli prollen-cli metersim)
foreach(program ${qp_programs})
    if(TARGET ${program})
        # --version prints the package's version.
        target_compile_definitions(${program} PRIVATE QP_VERSION="${PROJECT_VERSION}")
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
if(QP_BUILD_GUI)
    install(FILES packaging/quarvel.desktop packaging/prollen.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/icons/quarvel.png packaging/icons/prollen.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()

# Manual pages, section 1: help2man turns each program's --help and --version into
# the page, packaging/man/PROGRAM.h2m adds what the help does not say. Not made for
# sanitizer builds, which are never packaged.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
set(qp_manpages "")
if(HELP2MAN AND GZIP AND NOT QP_SANITIZE)
    set(qp_man_src ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man)
    foreach(program ${qp_programs})
        if(NOT TARGET ${program})
            continue()
        endif()
        set(page ${qp_out}/man/${program}.1)
        set(includes --include=${qp_man_src}/${program}.h2m)
        set(depends ${program} ${qp_man_src}/${program}.h2m)
        if(program MATCHES "-cli$")
            list(APPEND includes --include=${qp_man_src}/cli-common.h2m)
            list(APPEND depends ${qp_man_src}/cli-common.h2m)
        endif()
        set(extra_commands "")
        if(program STREQUAL "metersim")
            # The personas and devices come from the program itself.
            set(extra_commands COMMAND ${qp_man_src}/metersim-lists.sh $<TARGET_FILE:metersim>
                                       ${qp_out}/man/metersim-lists.h2m)
            list(APPEND includes --include=${qp_out}/man/metersim-lists.h2m)
            list(APPEND depends ${qp_man_src}/metersim-lists.sh)
        endif()
        add_custom_command(
            OUTPUT ${page}.gz
            ${extra_commands}
            COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
                    ${HELP2MAN} --no-info --section=1 --locale=C.UTF-8 ${includes}
                    --output=${page} $<TARGET_FILE:${program}>
            COMMAND ${GZIP} -9nf ${page}
            DEPENDS ${depends}
            COMMENT "Manual page of ${program}"
            VERBATIM)
        list(APPEND qp_manpages ${page}.gz)
    endforeach()
    add_custom_target(manpages ALL DEPENDS ${qp_manpages})
    install(FILES ${qp_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT QP_SANITIZE)
    message(WARNING "help2man or gzip not found: the package gets no manual pages "
                    "(scripts/setup-deps.sh installs help2man)")
endif()

# Bash completion: one script serves both command-line front ends.
install(FILES packaging/bash-completion/quarvel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES packaging/bash-completion/quarvel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME prollen-cli)
install(FILES packaging/bash-completion/metersim
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Copyright (machine-readable) and a changelog of a native package, made from the
# version; the date honours SOURCE_DATE_EPOCH for reproducible packages.
string(TIMESTAMP QP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(packaging/changelog.in ${qp_out}/changelog @ONLY)
if(GZIP)
    add_custom_command(
        OUTPUT ${qp_out}/changelog.gz
        COMMAND ${GZIP} -9nkf ${qp_out}/changelog
        DEPENDS ${qp_out}/changelog
        VERBATIM)
    add_custom_target(package_changelog ALL DEPENDS ${qp_out}/changelog.gz)
    install(FILES ${qp_out}/changelog.gz DESTINATION ${qp_doc_dir})
endif()
install(FILES packaging/copyright DESTINATION ${qp_doc_dir})
# Lintian tags that cannot be fixed, each with its reason (none while the file is absent).
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides)
    install(FILES packaging/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${QP_PACKAGE_NAME})
endif()

set(CPACK_PACKAGE_NAME ${QP_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Quarvel and Prollen developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DL/T 645 electricity meter test bench (Quarvel, Prollen)")
set(CPACK_PACKAGE_DESCRIPTION
    "Quarvel is a multi-protocol DL/T 645 test bench: it reads and writes
electricity meters of the Anhui, Zhejiang, Jiangsu, Changsha and Shanghai
families on an RS-485 bus through a serial port, reads a Modbus RTU meter,
sets the clock from a GPS receiver and shows every frame on the line.
Prollen tests multi-function meters: basic commands, energy and demand
reads, parameter tables and load records. quarvel-cli and prollen-cli run
every screen without a window and print JSON, and metersim serves a
simulated meter on a pseudo-terminal.")
set(CPACK_PACKAGE_CONTACT "${QP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The programs are stripped; their debug symbols are dropped (a Release build has
# none to keep, so there is no -dbgsym package).
set(CPACK_STRIP_FILES ON)
# Shared-library dependencies are found by dpkg-shlibdeps; Qt's Chinese texts and
# a CJK font are declared besides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
