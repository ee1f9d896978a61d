// Renders documents that must never be interpreted inside this process: PDF pages
// (by our renderer program, with libvips' PDF loader) and EPS (by Ghostscript with
// -dSAFER). Each render copies its input into a private folder (mode 0700) that is
// removed whatever happens, and runs the program with an empty environment under
// resource limits: 1 GiB of address space, 20 s of CPU time, a bounded output
// file, killed after 30 s of wall time. A crash, a limit or a timeout gives no
// image and one log line; the process and its folder never outlive the call.
//
// Any thread; renders run side by side.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "Platform/Image/Image.hpp"

namespace plimo {

struct ExternalRendererSettings {
    // Our renderer program. By default the "PLIMO_IMAGE_RENDERER" environment
    // variable, else "plimo-image-renderer" beside the running program, else the
    // one the build made.
    std::filesystem::path rendererProgram;
    // Ghostscript. By default the first "gs" on PATH; empty when there is none.
    std::filesystem::path ghostscriptProgram;

    std::uint64_t addressSpaceBytes = std::uint64_t{1} << 30;
    std::chrono::seconds cpuTime{20};
    std::chrono::milliseconds wallTime{30'000};
    std::uint64_t outputBytes = std::uint64_t{300} << 20;  // above the largest allowed bitmap
};

ExternalRendererSettings externalRendererSettings();
// Replaces the settings for renders that start afterwards (tests point the
// programs elsewhere or shorten the limits).
void setExternalRendererSettings(const ExternalRendererSettings& settings);

// The first page of the PDF `bytes` at 72 dpi, scaled down to fit `maxPixelSize`
// on its longer side when that is above 0, and always within the vector bitmap
// bounds.
std::optional<Image> renderPDFPage(std::span<const std::uint8_t> bytes, int maxPixelSize = 0);

// The EPS `bytes` cropped to their bounding box at 72 dpi, scaled as for PDF.
// Without Ghostscript: none, and one log line per process saying why.
std::optional<Image> renderEPS(std::span<const std::uint8_t> bytes, int maxPixelSize = 0);

}  // namespace plimo
