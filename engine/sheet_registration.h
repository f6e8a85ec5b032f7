// Fine alignment of a sheet straightened along its sides with the blank sheet's picture: a sheet
// that is creased or curled moves its interior in ways its sides do not tell (each half of a
// creased sheet is foreshortened in its own way). Blocks of the printed sheet are matched
// against the template picture, and the mapping's grid is moved by the shifts found, which fade
// to nothing at the square's traced sides.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "engine/sheet_mapping.h"

namespace quorvel {

// Scratch of the alignment, kept by the work set.
struct RegistrationWork {
  cv::Mat scores;                   // CV_32F: one block's match scores
  cv::Mat prior;                    // CV_32F: what a shift costs against the sides' estimate
  std::vector<cv::Point2f> shifts;  // per block: where its template content lies in the sheet
  std::vector<unsigned char> found;
  std::vector<unsigned char> kept;
  std::vector<cv::Point2f> total;  // per grid node: the shift gathered over the rounds
  cv::Mat referenceSmooth, sheetSmooth;
  cv::Mat warped, warpedMarks;  // the sheet straightened again between rounds
};

// Matches blocks of `reference` (the blank sheet, CV_8UC1 of the mapping's sheet size) against
// `sheetGray` (the sheet straightened through `mapping`) and moves the mapping's grid so that a
// new warp shows the sheet where the reference has it. Returns false (mapping unchanged) when
// too few blocks show enough print to match, or the pictures do not fit the mapping. With
// `picture` (the CV_8UC1 picture the mapping reads), finer rounds follow on the sheet straightened
// again through the moved grid. `offset` asks for the sheet's content `offset` pixels from where
// the reference has it (a turned sheet's windows lie that far from the template's).
bool AlignWithReference(SheetMapping& mapping, const cv::Mat& sheetGray, const cv::Mat& reference,
                        RegistrationWork& work, const cv::Mat* picture = nullptr,
                        cv::Point2f offset = {});

}  // namespace quorvel
