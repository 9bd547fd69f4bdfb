// Splitting row-wise image work over a few threads: rows that do not depend on each other are cut
// into bands, one per thread, and the calling thread takes the first band itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vexil_app::row_bands {

// How many bands an image of `pixels` pixels is worth: 1 below `min_pixels`, else the number of
// processors, at most `max_bands`.
uint32_t bands_for(std::size_t pixels, std::size_t min_pixels, uint32_t max_bands);

// Runs body(band, first_row, end_row) over [0, rows) in at most `bands` bands (numbered from 0)
// of about equal height and returns when all are done. A band that cannot get a thread runs on
// the calling thread; the work is the same either way.
void run(uint32_t rows, uint32_t bands,
         const std::function<void(uint32_t, uint32_t, uint32_t)>& body);

}  // namespace vexil_app::row_bands
