# Precompiled headers: the front end of a typical file here is mostly Qt, QCoro and GoogleTest
# parsed again for every file. Each family of targets parses its headers once, in the first target
# of the family (the owner), and the other targets of the family reuse that result. A family only
# grows along the link chain (Net adds to Core, UI to Net, the tests to UI), so no target sees a
# header of a library it does not link. Only third-party headers go in here: a change to one of ours
# would rebuild every file of the family.
#
# Reuse needs the same compiler flags in owner and reuser; GCC checks them when it loads the header
# and, with -Winvalid-pch (which CMake adds) and warnings as errors, a mismatch fails the build
# instead of silently parsing everything again. Clang refuses a reused header whose -D flags
# differ (every Qt module adds one), so under clang each target precompiles its own.
#
# The headers are C++ only, and CMake fails to generate a target with precompiled headers that also
# has C sources (generated protocol code, say): give such a file SKIP_PRECOMPILE_HEADERS ON where
# its target reuses a family's headers, and compile it as C++ (LANGUAGE CXX) in an owner or under
# clang, where CMake would otherwise try a C precompiled header.
option(QUILLMOOR_PRECOMPILE_HEADERS "Precompile the third-party headers of every library and test suite" ON)

set(quillmoor_pch_core
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QString> <QStringList> <QUrl> <QVariant>
  <algorithm> <functional> <memory> <optional> <variant> <vector>)
set(quillmoor_pch_net ${quillmoor_pch_core}
  <QCoro/QCoroTask> <QNetworkAccessManager> <QNetworkReply> <QPointer> <QTimer>)
set(quillmoor_pch_ui ${quillmoor_pch_net}
  <QApplication> <QFontMetricsF> <QHBoxLayout> <QPainter> <QVBoxLayout> <QWidget>)
# For the targets in tests/ only: QtTest's headers read QT_TESTCASE_BUILDDIR, which Qt defines as
# the target's build folder. With them the tests' printers for Qt values (see tests/CMakeLists.txt).
set(quillmoor_pch_test ${quillmoor_pch_ui}
  <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy> <QTest> ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)

# quillmoor_precompile_headers(<target> <family> [OWNER])
# <family> is core, net, ui or test. The OWNER of a family precompiles its headers; the family's
# other targets reuse them.
function(quillmoor_precompile_headers target family)
  cmake_parse_arguments(PCH "OWNER" "" "" ${ARGN})
  if(NOT QUILLMOOR_PRECOMPILE_HEADERS)
    return()
  endif()
  if(family STREQUAL "test")
    set_property(TARGET ${target} PROPERTY QUILLMOOR_PRINTERS_PRECOMPILED ON)
  endif()
  if(PCH_OWNER OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${quillmoor_pch_${family}})
    set_property(GLOBAL PROPERTY quillmoor_pch_owner_${family} ${target})
  else()
    get_property(owner GLOBAL PROPERTY quillmoor_pch_owner_${family})
    if(NOT owner)
      message(FATAL_ERROR "No precompiled-header owner for the ${family} family before ${target}")
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# ccache caches a file compiled with a precompiled header only when told to expect the header's
# defines and its fresh time stamp (it is built just before its first use); without this, every
# such file would be compiled afresh on every build with -DCMAKE_CXX_COMPILER_LAUNCHER=ccache.
if(QUILLMOOR_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
