/*
 * Compresses a generated image to JPEG in memory, asking the callback for samples row by row and
 * returning the finished bytes. Quality 100 keeps the loss small, but decoded samples may still
 * differ slightly.
 */
#pragma once
// Small JPEG files made with libjpeg's encoder for tests.
#include <jpeglib.h>
#include <cstdio>
#include <functional>
#include <vector>

// pixel(x, y, channel) gives each sample; channels is 1 (greyscale) or 3 (RGB).
inline std::vector<unsigned char> EncodeJpeg(int width, int height, int channels,
                                             const std::function<unsigned char(int, int, int)>& pixel) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  // Channels and colour space come before jpeg_set_defaults, which derives its settings from the
  // colour space.
  cinfo.input_components = channels;
  cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(size_t(width) * size_t(channels));
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = int(cinfo.next_scanline);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) row[size_t(x * channels + c)] = pixel(x, y, c);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Buffer and size are final only after jpeg_finish_compress; libjpeg allocated the memory, so it
  // is freed here.
  std::vector<unsigned char> out(buffer, buffer + size);
  free(buffer);
  return out;
}
