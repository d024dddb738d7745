#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/faces/TIVFaceCascade.h"

namespace {

// Two windows are alike when every edge of one lies within `eps` of their
// mean smaller side from the same edge of the other.
bool Alike(const cv::Rect& a, const cv::Rect& b, double eps) {
    const double delta = eps * (std::min(a.width, b.width) + std::min(a.height, b.height)) * 0.5;
    return std::abs(a.x - b.x) <= delta && std::abs(a.y - b.y) <= delta &&
           std::abs(a.x + a.width - b.x - b.width) <= delta && std::abs(a.y + a.height - b.y - b.height) <= delta;
}

// `outer` stretched by `eps` of its size holds `inner`.
bool Holds(const cv::Rect& outer, const cv::Rect& inner, double eps) {
    const int dx = cv::saturate_cast<int>(outer.width * eps);
    const int dy = cv::saturate_cast<int>(outer.height * eps);
    return inner.x >= outer.x - dx && inner.y >= outer.y - dy &&
           inner.x + inner.width <= outer.x + outer.width + dx &&
           inner.y + inner.height <= outer.y + outer.height + dy;
}

}  // namespace

void TIVFaceCascade::Group(std::vector<cv::Rect>& windows, int neighbours, double eps) {
    if (neighbours <= 0 || windows.empty()) return;
    std::vector<int> labels;
    const int classes = cv::partition(windows, labels, [eps](const cv::Rect& a, const cv::Rect& b) {
        return Alike(a, b, eps);
    });
    std::vector<cv::Rect> sums(classes);
    std::vector<int> members(classes, 0);
    for (size_t i = 0; i < labels.size(); ++i) {
        cv::Rect& sum = sums[labels[i]];
        sum.x += windows[i].x;
        sum.y += windows[i].y;
        sum.width += windows[i].width;
        sum.height += windows[i].height;
        ++members[labels[i]];
    }
    std::vector<cv::Rect> means(classes);
    for (int c = 0; c < classes; ++c) {
        const float share = 1.f / members[c];
        const cv::Rect& s = sums[c];
        means[c] = cv::Rect(cv::saturate_cast<int>(s.x * share), cv::saturate_cast<int>(s.y * share),
                            cv::saturate_cast<int>(s.width * share), cv::saturate_cast<int>(s.height * share));
    }
    // A cluster inside a stronger one (or inside any confirmed one, when it has
    // fewer than 3 windows itself) is a part of that face, not a face.
    windows.clear();
    for (int c = 0; c < classes; ++c) {
        if (members[c] <= neighbours) continue;
        bool inside = false;
        for (int other = 0; other < classes && !inside; ++other) {
            if (other == c || members[other] <= neighbours) continue;
            inside = Holds(means[other], means[c], eps) &&
                     (members[other] > std::max(3, members[c]) || members[c] < 3);
        }
        if (!inside) windows.push_back(means[c]);
    }
}
