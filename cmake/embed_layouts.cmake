# Writes OUTPUT: a C++ source holding every layout file of LAYOUT_DIR as a
# text, in the order of their names, so the programs need nothing beside
# them. Run at build time (cmake -P), so an edited layout file rebuilds.
file(GLOB files RELATIVE ${LAYOUT_DIR} ${LAYOUT_DIR}/*.toml)
list(SORT files)
set(body "// Made by cmake/embed_layouts.cmake from ${LAYOUT_DIR}; not to be edited.\n")
string(APPEND body "#include \"builtin_layouts.h\"\n\nnamespace tbl {\n\n")
string(APPEND body "const std::vector<BuiltinLayoutText>& builtinLayoutTexts() {\n")
string(APPEND body "  static const std::vector<BuiltinLayoutText> texts{\n")
foreach(f ${files})
  file(READ ${LAYOUT_DIR}/${f} text)
  string(REGEX REPLACE "\\.toml$" "" name ${f})
  # Raw strings keep the text as it is; the delimiter cannot occur in TOML.
  string(APPEND body "      {\"${name}\", R\"tbl_layout(${text})tbl_layout\"},\n")
endforeach()
string(APPEND body "  };\n  return texts;\n}\n\n}  // namespace tbl\n")
file(WRITE ${OUTPUT}.new "${body}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
