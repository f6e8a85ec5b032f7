#include "picture_codec/jpeg_decode.h"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "picture_codec/exif_orientation.h"

namespace quorvel::picture {

namespace {

constexpr int kExifHeaderSize = 6;  // "Exif\0\0" before the TIFF header
constexpr int kRowsAtOnce = 16;
// libjpeg's memory for one picture besides the rows handed out (see Decode).
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

// libjpeg's errors end its work with a jump back to the decoder, never with exit(); a file cut
// short ends it the same way instead of being filled up with gray.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  if (info->err->msg_code == JERR_NO_BACKING_STORE) {
    // What libjpeg says when a picture needs more than kMaxDecoderMemory.
    std::snprintf(manager->message, sizeof manager->message,
                  "the picture is too large for the decoder's memory");
  } else {
    (*info->err->format_message)(info, manager->message);
  }
  std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "the file is cut short");
    std::longjmp(manager->jump, 1);
  }
}

// CMYK (as Adobe writes it, inverted) to BGR and to gray, with OpenCV's integer arithmetic.
void CmykToBgr(const unsigned char* cmyk, unsigned char* bgr, int width) {
  for (int i = 0; i < width; ++i, cmyk += 4, bgr += 3) {
    const int k = cmyk[3];
    bgr[2] = static_cast<unsigned char>(k - ((255 - cmyk[0]) * k >> 8));
    bgr[1] = static_cast<unsigned char>(k - ((255 - cmyk[1]) * k >> 8));
    bgr[0] = static_cast<unsigned char>(k - ((255 - cmyk[2]) * k >> 8));
  }
}

void CmykToGray(const unsigned char* cmyk, unsigned char* gray, int width) {
  constexpr int kShift = 14;
  constexpr int kRed = 4899, kGreen = 9617, kBlue = (1 << kShift) - kRed - kGreen;
  for (int i = 0; i < width; ++i, cmyk += 4) {
    const int k = cmyk[3];
    const int c = k - ((255 - cmyk[0]) * k >> 8);
    const int m = k - ((255 - cmyk[1]) * k >> 8);
    const int y = k - ((255 - cmyk[2]) * k >> 8);
    gray[i] = static_cast<unsigned char>(
        (y * kBlue + m * kGreen + c * kRed + (1 << (kShift - 1))) >> kShift);
  }
}

int OrientationOf(const jpeg_decompress_struct& info) {
  // The first APP1 block, as OpenCV takes it (cameras write EXIF right after the start of image).
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    if (m->data_length <= kExifHeaderSize) return 0;
    return ExifOrientation({m->data + kExifHeaderSize, m->data_length - kExifHeaderSize});
  }
  return 0;
}

enum class Outcome { kDone, kFailed, kTooLarge };

// The decoding itself, between setjmp and libjpeg's jumps back: nothing here owns memory that the
// jump would leak (the picture is the caller's, libjpeg's pools are freed by the caller).
Outcome Decode(jpeg_decompress_struct& info, ErrorManager& manager,
               std::span<const unsigned char> bytes, Channels channels, int reduction,
               cv::Mat& picture, int& orientation) {
  if (setjmp(manager.jump)) return Outcome::kFailed;
  jpeg_create_decompress(&info);
  // A progressive JPEG is held whole while its scans come in (about 3 bytes a pixel): without a
  // bound, a damaged header claiming a billion pixels had libjpeg allocate and clear gigabytes
  // before it found the data missing. Half a gigabyte takes progressive photos up to about
  // 170 megapixels; a larger one is refused as too large for the decoder's memory.
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(reduction);
  jpeg_calc_output_dimensions(&info);
  if (!SizeIsReadable(info.output_width, info.output_height)) return Outcome::kTooLarge;
  const bool cmyk = info.num_components == 4;
  if (cmyk) {
    info.out_color_space = JCS_CMYK;
  } else {
    info.out_color_space = channels == Channels::kColor ? JCS_EXT_BGR : JCS_GRAYSCALE;
  }
  orientation = OrientationOf(info);
  const int width = static_cast<int>(info.output_width);
  picture.create(static_cast<int>(info.output_height), width,
                 channels == Channels::kColor ? CV_8UC3 : CV_8UC1);
  jpeg_start_decompress(&info);
  if (cmyk) {
    unsigned char* cmykRow = static_cast<unsigned char*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * 4));
    while (info.output_scanline < info.output_height) {
      unsigned char* row = picture.ptr(static_cast<int>(info.output_scanline));
      jpeg_read_scanlines(&info, &cmykRow, 1);
      if (channels == Channels::kColor) {
        CmykToBgr(cmykRow, row, width);
      } else {
        CmykToGray(cmykRow, row, width);
      }
    }
  } else {
    JSAMPROW rows[kRowsAtOnce];
    while (info.output_scanline < info.output_height) {
      const int first = static_cast<int>(info.output_scanline);
      const int count = std::min<int>(kRowsAtOnce, picture.rows - first);
      for (int i = 0; i < count; ++i) rows[i] = picture.ptr(first + i);
      jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
    }
  }
  jpeg_finish_decompress(&info);
  return Outcome::kDone;
}

}  // namespace

bool DecodeJpeg(std::span<const unsigned char> bytes, Channels channels, int reduction,
                cv::Mat& picture, int& orientation, std::string& error) {
  jpeg_decompress_struct info;
  ErrorManager manager;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&manager.pub);
  manager.pub.error_exit = JumpBack;
  manager.pub.emit_message = OnMessage;
  manager.message[0] = '\0';
  orientation = 0;
  const Outcome outcome = Decode(info, manager, bytes, channels, reduction, picture, orientation);
  if (outcome == Outcome::kTooLarge) {
    error = "damaged JPEG: " + TooLargeMessage(info.output_width, info.output_height);
  } else if (outcome == Outcome::kFailed) {
    error = std::string("damaged JPEG: ") + manager.message;
  }
  jpeg_destroy_decompress(&info);
  return outcome == Outcome::kDone;
}

}  // namespace quorvel::picture
