# The string tables: English source texts are the keys, one context ("Quillmoor") for the whole
# kit, looked up through KitBundleToken::text() and ::plural().
#
# lupdate keeps translations/*.ts: `cmake --build build --target update_translations` reads the
# sources under src/, adds each text the code looks up as an unfinished message for a translator,
# drops the ones it no longer looks up and keeps every translation. It reads text() and plural()
# as tr(), so a third argument is a plural count: values go through KitBundleToken::fill instead.
# It takes every other function named text() for a tr() too (QLineEdit::text(), JsonValue::text())
# and says "Cannot invoke tr() like this" at each of them: those lines are expected.
# Qt 6.4's qt_add_lupdate passes OPTIONS and takes the sources of the whole tree, so the target is
# Qt's own; it is attached to the program, whose libraries are these sources.
#
# The English table holds every key as well: English needs the singular of each plural text and
# a few values of its own ("%lld h %02lld"), which lupdate's -pluralonly would strip. Its other
# messages stay empty and unfinished, and lrelease leaves unfinished messages out (-nounfinished),
# so an unconfirmed guess of lupdate's never ships and the key itself is the English text.
#
# The translation-coverage test (CoreTests, TranslationCoverage.*) reads what lupdate extracts
# from the same sources (tests/CMakeLists.txt) and fails while a table lacks a key the code looks
# up or holds an unfinished translation. The compiled tables are embedded in QuillmoorCore under
# :/i18n.
file(GLOB quillmoor_ts_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/quillmoor_*.ts)
file(GLOB_RECURSE quillmoor_translated_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
# lupdate resolves KitBundleToken, and with it the context, through the includes.
set(quillmoor_translated_include_directories ${PROJECT_SOURCE_DIR}/src/QuillmoorKit ${PROJECT_SOURCE_DIR}/src/Quillmoor)

qt_add_lupdate(quillmoor
  TS_FILES ${quillmoor_ts_files}
  SOURCES ${quillmoor_translated_sources}
  INCLUDE_DIRECTORIES ${quillmoor_translated_include_directories}
  OPTIONS -tr-function-alias tr+=text,tr+=plural -locations none -no-obsolete)

qt_add_lrelease(QuillmoorCore
  TS_FILES ${quillmoor_ts_files}
  OPTIONS -nounfinished
  QM_FILES_OUTPUT_VARIABLE quillmoor_qm_files)
qt_add_resources(QuillmoorCore quillmoor_translations
  PREFIX /i18n
  BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${quillmoor_qm_files})
