// Counting the lines of text a long shot holds, so that a run that lost the page can say where it
// ends in the words a reader uses ("after 412 lines") rather than in pixels.
#pragma once

#include <cstdint>
#include <span>

namespace vexil_app::scrolling {

// The lines of text in a BGRA image `width` × `height` (rows packed end to end): runs of at least
// three rows holding ink, told from blank rows between them. A row's ink is what stands out from
// the row's own most common shade, so striped rows and a coloured header count like text on
// white. A run that reaches the last row may be cut off and does not count. 0 for a short buffer.
uint32_t count_text_lines(std::span<const uint8_t> bgra, uint32_t width, uint32_t height);

}  // namespace vexil_app::scrolling
