# Writes INPUT as a C++ string constant `vexil_compositor_source` into OUTPUT.
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; do not edit.\n"
  "extern const char* const vexil_compositor_source;\n"
  "const char* const vexil_compositor_source = R\"vexil_glsl(${text})vexil_glsl\";\n")
