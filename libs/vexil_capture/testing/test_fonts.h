// Pins the fonts that text tests see to DejaVu (fonts-dejavu-core) through a fontconfig
// configuration of the tests, so rendered sizes do not depend on the machine's fonts.
#pragma once

namespace vexil_capture::testing {

// Points fontconfig at the test configuration. Call before the first text is rasterised in the
// process (a test fixture's SetUp or the test's first line); later calls do nothing.
void pin_test_fonts();

}  // namespace vexil_capture::testing
