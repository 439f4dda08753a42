# dorvik_precompile_headers(<target> WIDGETS|CORE)
# Parsing Qt's headers took most of the compile time of a typical file of the
# sanitized build. Two precompiled headers are built once each and shared by
# every library and test program: CORE for the code below the screens,
# WIDGETS for the screens and whatever drives them.
#
# GCC takes a shared header only where every macro defined when it was built
# is defined the same way again, and warns (-Winvalid-pch) and parses the
# headers as usual elsewhere. So each header is built in a target of its own
# that has only the definitions all its users share: no library's _EXPORTS,
# no test's paths. QtTest stays out, as it reads each test folder's paths.
#
# Only GCC is set up for this: clang rejects a shared header outright where
# the targets' definitions differ, so the fuzz build goes without.

set(DORVIK_CORE_PRECOMPILED_HEADERS
    <algorithm> <chrono> <functional> <memory> <optional> <utility> <vector>
    <QByteArray> <QDate> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimeZone> <QTimer>
    <QUrl> <QUuid> <QNetworkReply> <QNetworkRequest> <QCoroTask>)
set(DORVIK_WIDGETS_PRECOMPILED_HEADERS ${DORVIK_CORE_PRECOMPILED_HEADERS}
    <QApplication> <QCheckBox> <QColor> <QEvent> <QHBoxLayout> <QLabel> <QLineEdit>
    <QMenu> <QMessageBox> <QPainter> <QPainterPath> <QPushButton> <QToolButton>
    <QVBoxLayout> <QWidget>)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(DORVIK_PRECOMPILED_HEADERS_DEFAULT ON)
else()
    set(DORVIK_PRECOMPILED_HEADERS_DEFAULT OFF)
endif()
option(DORVIK_PRECOMPILED_HEADERS "Share precompiled Qt headers between targets (GCC)"
    ${DORVIK_PRECOMPILED_HEADERS_DEFAULT})

# The hosts compile one empty file, only to carry the headers.
function(dorvik_add_precompiled_headers_host kind)
    set(host dorvik_${kind}_headers)
    string(TOLOWER ${host} host)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${host}.cpp CONTENT "")
    add_library(${host} OBJECT ${CMAKE_BINARY_DIR}/${host}.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${host} PRIVATE dorvik_options ${ARGN})
    target_precompile_headers(${host} PRIVATE ${DORVIK_${kind}_PRECOMPILED_HEADERS})
endfunction()

if(DORVIK_PRECOMPILED_HEADERS)
    set(core_modules Qt6::Core Qt6::Gui Qt6::DBus Qt6::Network Qt6::NetworkAuth
        QCoro6::Core QCoro6::Network)
    dorvik_add_precompiled_headers_host(CORE ${core_modules})
    dorvik_add_precompiled_headers_host(WIDGETS ${core_modules} Qt6::Widgets)
endif()

# A program's moc file is empty (its tests include their own moc output), so
# loading the header there would only cost time.
function(dorvik_precompile_headers target kind)
    if(NOT DORVIK_PRECOMPILED_HEADERS)
        return()
    endif()
    string(TOLOWER dorvik_${kind}_headers host)
    target_precompile_headers(${target} REUSE_FROM ${host})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set_source_files_properties(
            ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# Widgets when the target builds on a screen, or on Qt Widgets itself.
function(dorvik_precompile_headers_for target)
    set(kind CORE)
    foreach(dependency ${ARGN})
        if(dependency MATCHES "^(dorvik_ui_|dorvik_app$|Qt6::Widgets$)")
            set(kind WIDGETS)
        endif()
    endforeach()
    dorvik_precompile_headers(${target} ${kind})
endfunction()
