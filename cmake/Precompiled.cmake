# Precompiled headers.
#
# talvo_pch(target group list...) gives the target a precompiled header made of the named lists
# below. The first target of a group compiles it; the others reuse that one file
# (REUSE_FROM). A precompiled header only serves a compilation with the same flags and the same
# macros as the one that made it, so a group holds targets that link the same Qt modules and
# are of the same kind (library, test program, benchmark); where a group is mixed up by mistake,
# GCC says "precompiled header ... not used" (-Winvalid-pch) and reads the headers as text, so the
# result is the same, only slower. Only outside headers go in here, never the project's own: a
# change to one of ours would rebuild everything.
#
# Every file of a target with a precompiled header sees these headers first, as if it had
# included them; a file still includes what it uses, so that it compiles without them.

set(TALVO_PCH_STD
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <exception> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
  <stdexcept> <string> <string_view> <thread> <utility> <vector>)
set(TALVO_PCH_QTCORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QPointer> <QtCore/QTimer>
  <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QScopeGuard> <QtCore/QCoreApplication>)
set(TALVO_PCH_QTWIDGETS
  <QtGui/QColor> <QtGui/QImage> <QtGui/QKeyEvent> <QtGui/QPainter> <QtGui/QWindow>
  <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QFrame>
  <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPlainTextEdit> <QtWidgets/QComboBox>
  <QtWidgets/QCheckBox> <QtWidgets/QRadioButton> <QtWidgets/QGroupBox> <QtWidgets/QPushButton>
  <QtWidgets/QToolButton> <QtWidgets/QTabWidget> <QtWidgets/QTableView> <QtWidgets/QHeaderView>
  <QtWidgets/QMenu> <QtPrintSupport/QPrinter>)
set(TALVO_PCH_PQ <libpq-fe.h>)
set(TALVO_PCH_GTEST <gtest/gtest.h> <QtTest/QTest> <QtCore/QTemporaryDir> <QtCore/QDir>)
set(TALVO_PCH_BENCH <benchmark/benchmark.h>)

function(talvo_pch target group)
  if(NOT TALVO_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY TALVO_PCH_OWNER_${group})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  set(headers)
  foreach(list ${ARGN})
    list(APPEND headers ${TALVO_PCH_${list}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY TALVO_PCH_OWNER_${group} ${target})
endfunction()
