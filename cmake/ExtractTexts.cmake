# Writes what lupdate reads from the sources into two fresh tables, for the translation-coverage
# test: TEXTS_TS with the keys looked up through text(), PLURALS_TS with those looked up through
# plural(). Apart, a key looked up both ways shows; in one table lupdate would merge the two.
# Run in script mode with LUPDATE, SOURCES_LIST (a file with one source per line and -I<folder>
# lines), TEXTS_TS and PLURALS_TS.
#
# lupdate's warnings are left out: it takes every other function named text() for a tr() and
# warns at each (see Translations.cmake), and a key that is no string literal does not compile.
foreach(run "text;${TEXTS_TS}" "plural;${PLURALS_TS}")
  list(GET run 0 function)
  list(GET run 1 table)
  # lupdate merges into an existing table: each run starts from none.
  file(REMOVE "${table}")
  execute_process(
    COMMAND "${LUPDATE}" -silent -tr-function-alias tr=${function} -locations absolute "@${SOURCES_LIST}" -ts "${table}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT EXISTS "${table}")
    message(FATAL_ERROR "lupdate could not read the sources (${status}):\n${output}")
  endif()
endforeach()
