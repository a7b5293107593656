# Build speed, kept out of the folders' own lists: a faster linker, precompiled
# headers that every target shares, moc only where a class needs it, and test code
# optimised lightly (all applied at the end of the top-level list to whatever
# targets the folders made, so a new test program gets them too).

option(QP_FAST_LINKER "Link with lld, or gold, when the compiler takes it" ON)
if(QP_FAST_LINKER)
    include(CheckLinkerFlag)
    foreach(linker lld gold)
        check_linker_flag(CXX "-fuse-ld=${linker}" QP_LINKER_${linker})
        if(QP_LINKER_${linker})
            add_link_options(-fuse-ld=${linker})
            message(STATUS "Linking with ${linker}")
            break()
        endif()
    endforeach()
endif()

# GCC's precompiled headers tolerate the small differences between targets (warning
# options, definitions the headers never read); clang's refuse them. With ccache as
# the compiler launcher the repeated header parsing is cached already.
set(qp_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(qp_pch_default ON)
endif()
option(QP_PCH "Precompile the Qt, GoogleTest and standard headers most files include" ${qp_pch_default})
if(QP_PCH)
    # A precompiled header the compiler cannot use is said, not silently parsed again.
    add_compile_options(-Winvalid-pch)
endif()

# A test program's files compiled in batches of eight, each batch as one file: the
# headers they share are read and their common code generated once per batch, which
# halves the tests' compile time. A test file's helpers therefore live in a namespace
# of their own when another file of its program uses the same names.
option(QP_UNITY_TESTS "Compile the files of each test program in batches" ON)

# Test programs check behaviour, not speed: -O1 compiles them in two thirds of the
# time -O2 takes. The code under test keeps the build type's optimisation.
function(qp_optimise_as_test target)
    if(NOT QP_SANITIZE)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
    endif()
endfunction()

# One header set per kind of target; each is compiled once, by its provider target.
function(qp_add_pch_provider name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES" ${ARGN})
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_provider.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    if(name MATCHES "_test$")
        qp_optimise_as_test(${name})
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

set(QP_PCH_CORE_HEADERS
    <QString> <QStringList> <QByteArray> <QDateTime> <QList> <QObject>
    <algorithm> <array> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
    <vector>)
set(QP_PCH_TEST_HEADERS
    <gtest/gtest.h> <QTemporaryDir> <QProcess> <QFile> <QJsonArray> <QJsonDocument>
    <QJsonObject>)
set(QP_PCH_GUI_HEADERS <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QLineEdit>)

function(qp_make_pch_providers)
    if(NOT QP_PCH)
        return()
    endif()
    qp_add_pch_provider(qp_pch_core HEADERS ${QP_PCH_CORE_HEADERS} LIBRARIES Qt6::Core)
    if(TARGET Qt6::Widgets)
        qp_add_pch_provider(qp_pch_gui HEADERS ${QP_PCH_CORE_HEADERS} ${QP_PCH_GUI_HEADERS}
                            LIBRARIES Qt6::Widgets)
    endif()
    if(QP_BUILD_TESTS)
        qp_add_pch_provider(qp_pch_test HEADERS ${QP_PCH_CORE_HEADERS} ${QP_PCH_TEST_HEADERS}
                            LIBRARIES Qt6::Core GTest::gtest)
        if(TARGET Qt6::Widgets)
            qp_add_pch_provider(qp_pch_gui_test
                                HEADERS ${QP_PCH_CORE_HEADERS} ${QP_PCH_GUI_HEADERS}
                                        ${QP_PCH_TEST_HEADERS}
                                LIBRARIES Qt6::Widgets GTest::gtest)
        endif()
    endif()
endfunction()

function(qp_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        qp_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Targets that link Qt Widgets (directly or through these libraries) take the GUI set.
set(QP_GUI_LIBRARIES Qt6::Widgets screenqt quarvel_shell prollen_shell)

# Whether any source of the target, or the header beside it, declares a class moc
# must see; every other target skips the moc step (and its compiled stub).
function(qp_needs_moc target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(${out} FALSE PARENT_SCOPE)
    foreach(source ${sources})
        if(NOT source MATCHES "\\.(cpp|cc|cxx|h|hpp)$" OR source MATCHES "^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${dir}/${source}")
        endif()
        string(REGEX REPLACE "\\.[^.]*$" ".h" header "${source}")
        foreach(file "${source}" "${header}")
            if(EXISTS "${file}")
                file(STRINGS "${file}" lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
                if(lines)
                    set(${out} TRUE PARENT_SCOPE)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

function(qp_tune_targets)
    qp_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        if(target MATCHES "^qp_pch_")
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
            continue()
        endif()
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            qp_needs_moc(${target} moc)
            if(NOT moc)
                set_target_properties(${target} PROPERTIES AUTOMOC OFF)
            endif()
        endif()
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(libraries MATCHES "GTest::")
            qp_optimise_as_test(${target})
            if(QP_UNITY_TESTS)
                set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
            endif()
        endif()
        qp_apply_pch(${target} ${type})
    endforeach()
endfunction()

# The precompiled header set for one library or program with C++ sources that links
# something of ours or Qt's.
function(qp_apply_pch target type)
    if(NOT QP_PCH OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(has_cxx FALSE)
    foreach(source ${sources})
        if(source MATCHES "\\.(cpp|cc|cxx)$")
            set(has_cxx TRUE)
            break()
        endif()
    endforeach()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    # A program that links nothing of ours or Qt's has no Qt headers to include.
    if(NOT has_cxx OR NOT libraries)
        return()
    endif()
    set(gui FALSE)
    set(test FALSE)
    foreach(library ${libraries})
        if(library IN_LIST QP_GUI_LIBRARIES)
            set(gui TRUE)
        endif()
        if(library MATCHES "^GTest::")
            set(test TRUE)
        endif()
    endforeach()
    if(gui AND test AND TARGET qp_pch_gui_test)
        set(provider qp_pch_gui_test)
    elseif(test AND TARGET qp_pch_test)
        set(provider qp_pch_test)
    elseif(gui AND TARGET qp_pch_gui)
        set(provider qp_pch_gui)
    else()
        set(provider qp_pch_core)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${provider})
endfunction()
