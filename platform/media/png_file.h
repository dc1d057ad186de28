// png_file.h — PNG files of 32-bit pixels (0x00RRGGBB, row-major, no padding), through libpng.
// The one home for writing and reading PNG in the tree: the host's recordings and desktop, the
// asset tool's previews and the tests' failure pictures all come here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp {

// Writes pixels as an 8-bit RGB PNG (withAlpha: RGBA, the alpha from each pixel's top byte,
// 0xAARRGGBB); false with a message on failure (a full disk included).
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error, bool withAlpha = false);

// The same PNG (RGB) made in memory, to be written later by WritePngBytes; false with
// libpng's message on failure.
bool EncodePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out,
               std::string* error);
bool WritePngBytes(const std::string& path, const std::vector<uint8_t>& png, std::string* error);

// Reads any PNG into pixels (alpha dropped, palettes and grey expanded). Limits
// the size to 4096×4096; false with a message for a missing or damaged file.
bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height,
             std::string* error);

// The same for a PNG already in memory (the host reads its files with its own reader);
// name goes in front of a message.
bool DecodePng(const void* data, size_t size, const std::string& name,
               std::vector<uint32_t>& pixels, int& width, int& height, std::string* error);

// Decodes a PNG in memory straight into dest (width×height pixels, row-major), when it is
// an opaque picture of exactly that size: no second copy of the picture is made. False with
// *error left empty when the picture is of another size or has alpha (DecodePng then reads
// it); false with a message when it is damaged (dest may then hold part of it).
bool DecodePngInto(const void* data, size_t size, const std::string& name, uint32_t* dest,
                   int width, int height, std::string* error);

}  // namespace zp
