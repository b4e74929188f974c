# cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -DHEADER=... -P embed_text.cmake
#
# Writes OUTPUT, a source that defines FUNCTION in ringsweep::testing to return
# the text of INPUT, one string literal a line (so that no literal grows past
# what every compiler takes), or nothing when INPUT is missing. OUTPUT is only
# touched when it would change, so running this at every build costs nothing.
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n\",\n      \"" text "${text}")
  set(body "  static const char* const lines[] = {\n      \"${text}\"};
  std::string text;
  for (const char* line : lines) text += line;
  return text;\n")
else()
  set(body "  return std::nullopt;\n")
endif()
string(CONCAT source
  "// Made from ${INPUT} by embed_text.cmake.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ringsweep::testing {\n\n"
  "std::optional<std::string> ${FUNCTION}() {\n" "${body}" "}\n\n"
  "}  // namespace ringsweep::testing\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
