# Precompiled headers: the Qt and standard headers that most sources include,
# compiled once per kind of target and reused by every target of that kind
# (libraries are compiled as position-independent code, programs are not, so
# each kind has its own). Off by default: with debug information the headers
# precompile to some 200 MB that every source loads, and on the machines
# measured a source compiled no faster with them (VANTREL_PCH=ON to compare).
option(VANTREL_PCH "Precompile the common Qt and standard headers" OFF)
# The source check (VANTREL_SYNTAX_ONLY) reads each source on its own: a
# precompiled header in front of it would stand in for an include it forgot.
if(VANTREL_PCH AND VANTREL_SYNTAX_ONLY)
  message(FATAL_ERROR "VANTREL_SYNTAX_ONLY checks each source on its own: configure it with -DVANTREL_PCH=OFF")
endif()

set(VANTREL_PCH_HEADERS
  <QAction> <QApplication> <QByteArray> <QDateTime> <QDir> <QEvent> <QFile> <QGroupBox> <QImage> <QLabel>
  <QLineEdit> <QLocale> <QMainWindow> <QMenu> <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPointer>
  <QString> <QStringList> <QTimer> <QWidget>
  <algorithm> <array> <cstdint> <functional> <memory> <optional> <stdexcept> <string> <vector>)

if(VANTREL_PCH)
  add_library(vantrel_pch_library STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(vantrel_pch_library PRIVATE project_options Qt6::Widgets)
  target_precompile_headers(vantrel_pch_library PRIVATE ${VANTREL_PCH_HEADERS})

  add_executable(vantrel_pch_program ${PROJECT_SOURCE_DIR}/cmake/pch_main.cpp)
  target_link_libraries(vantrel_pch_program PRIVATE project_options Qt6::Widgets GTest::gtest)
  target_precompile_headers(vantrel_pch_program PRIVATE ${VANTREL_PCH_HEADERS} <gtest/gtest.h>)
endif()

# vantrel_use_pch(<target>): a library that uses Qt Widgets, or a test program,
# takes the shared precompiled header.
function(vantrel_use_pch target)
  if(NOT VANTREL_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} REUSE_FROM vantrel_pch_program)
  else()
    target_precompile_headers(${target} REUSE_FROM vantrel_pch_library)
  endif()
endfunction()
