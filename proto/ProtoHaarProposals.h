// Cheap proposals for today's Haar search: the windows that pass the first
// stages of the same cascade on a coarse grid, evaluated one at a time in the
// cascade's own arithmetic (normalised by the window's spread, flat windows
// refused). A face today's search confirms has many windows passing every
// stage; some of them pass the first stages on the coarser grid too.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "host/TIVFaceCascade.h"

// Appends to `found`, in `grey`'s pixels, every window at the factors
// `scales` whose top left corner lies on a grid of `step` level pixels and
// that passes the first `stages` stages of `cascade`.
void HaarProposals(const TIVFaceCascade& cascade, const cv::Mat& grey, const std::vector<float>& scales, int stages,
                   int step, std::vector<cv::Rect>* found);
