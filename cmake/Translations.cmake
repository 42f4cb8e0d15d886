# The string tables: English source texts are the keys, one context ("Quillmoor") for the whole kit.
# The .ts files are kept by hand. lupdate cannot extract them: it reads any third argument of
# KitBundleToken::text() as a plural count and files the texts under the class name instead of the
# context, so its output would drop the translations. The translation-coverage test (CoreTests,
# TranslationCoverage.*) reads the keys from the sources and names every key a table lacks, with
# its message ready to paste, and every key a table holds that the code no longer looks up.
# The compiled tables are embedded in QuillmoorCore under :/i18n.
file(GLOB quillmoor_ts_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/quillmoor_*.ts)
qt_add_lrelease(QuillmoorCore
  TS_FILES ${quillmoor_ts_files}
  QM_FILES_OUTPUT_VARIABLE quillmoor_qm_files)
qt_add_resources(QuillmoorCore quillmoor_translations
  PREFIX /i18n
  BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${quillmoor_qm_files})
