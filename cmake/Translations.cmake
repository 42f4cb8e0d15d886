# The string tables: English source texts are the keys, one context ("Quillmoor") for the whole kit.
# `cmake --build build --target update_translations` extracts the texts of every library into the .ts files;
# the compiled tables are embedded in QuillmoorCore under :/i18n.
file(GLOB_RECURSE quillmoor_translatable_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
file(GLOB quillmoor_ts_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/quillmoor_*.ts)
qt_add_translations(QuillmoorCore
  TS_FILES ${quillmoor_ts_files}
  SOURCES ${quillmoor_translatable_sources}
  RESOURCE_PREFIX /i18n
  LUPDATE_OPTIONS -tr-function-alias tr+=text -locations none -no-obsolete)
