# Writes OUTPUT with the project's VERSION and the build's revision: the short commit,
# "-dirty" when tracked files had uncommitted changes, or "unknown" outside git. Rewrites
# only on change.
set(rev "unknown")
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short HEAD
  OUTPUT_VARIABLE head RESULT_VARIABLE head_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(head_rc EQUAL 0 AND head)
  set(rev "${head}")
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes RESULT_VARIABLE status_rc ERROR_QUIET)
  if(status_rc EQUAL 0 AND NOT changes STREQUAL "")
    string(APPEND rev "-dirty")
  endif()
endif()
set(content "// Generated at build time; do not edit.\nnamespace tickerloom {\nextern const char* const kVersion = \"${VERSION}\";\nextern const char* const kRevision = \"${rev}\";\n}  // namespace tickerloom\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
