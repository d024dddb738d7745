#include "host/faces/TIVCascadeScale.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "host/faces/TIVCascadeWindows.h"

namespace {

// Columns past a row's end that eight windows at a step of 2 may read.
constexpr int kSpareColumns = 48;
// Rows of window tops whose integral is held at once.
constexpr int kBandRows = 64;

void Corners(const cv::Rect& r, int step, int corners[4]) {
    corners[0] = r.x + step * r.y;
    corners[1] = r.x + r.width + step * r.y;
    corners[2] = r.x + step * (r.y + r.height);
    corners[3] = r.x + r.width + step * (r.y + r.height);
}

// The sum over the rectangle of `corners`, in unsigned arithmetic, as the
// integral's wrapping values give it.
unsigned Sum(const int* window, const int corners[4]) {
    return static_cast<unsigned>(window[corners[0]]) - static_cast<unsigned>(window[corners[1]]) -
           static_cast<unsigned>(window[corners[2]]) + static_cast<unsigned>(window[corners[3]]);
}

float Value(const int* window, const int corners[4]) {
    return static_cast<float>(static_cast<int>(Sum(window, corners)));
}

// The sums of squared grey levels over the normalising rectangle of every
// window of a row, row after row: column sums over the rectangle's rows, kept
// up to date as the rows advance, then added up across. Exact integers, the
// values a squares' integral image gives, without holding one.
class NormSquares {
public:
    NormSquares(const cv::Mat& small, const cv::Rect& norm, int positions)
        : m_small(small), m_norm(norm), m_columns(small.cols, 0), m_prefix(small.cols + 1, 0),
          m_windows(positions + kSpareColumns, 0), m_nFirst(norm.y), m_nEnd(norm.y) {}

    // The windows whose top row is `y`; rows only ever advance.
    const unsigned* Row(int y) {
        while (m_nEnd < y + m_norm.y + m_norm.height) Add(m_nEnd++, 1);
        while (m_nFirst < y + m_norm.y) Add(m_nFirst++, -1);
        for (int c = 0; c < m_small.cols; ++c) m_prefix[c + 1] = m_prefix[c] + m_columns[c];
        const int windows = static_cast<int>(m_windows.size()) - kSpareColumns;
        for (int x = 0; x < windows; ++x)
            m_windows[x] = m_prefix[x + m_norm.x + m_norm.width] - m_prefix[x + m_norm.x];
        return m_windows.data();
    }

private:
    void Add(int row, int sign) {
        const unsigned char* grey = m_small.ptr<unsigned char>(row);
        for (int c = 0; c < m_small.cols; ++c) m_columns[c] += static_cast<unsigned>(sign * grey[c] * grey[c]);
    }

    const cv::Mat& m_small;
    const cv::Rect m_norm;
    std::vector<unsigned> m_columns;
    std::vector<unsigned> m_prefix;
    std::vector<unsigned> m_windows;   // with spare zeros for eight windows read past the last
    int m_nFirst;
    int m_nEnd;
};

// The integral image of a band of rows at a time: the windows whose tops lie in
// the band read the integral of the image rows they cover, summed from the
// band's first row. A window's sums are differences between its corners, so
// they are exactly those the whole image's integral gives, and a search holds
// a few dozen rows of it instead of all.
class BandSums {
public:
    BandSums(const cv::Mat& small, int windowRows)
        : m_small(small), m_nWindowRows(windowRows),
          m_buffer(kBandRows + windowRows + 1, Step(small), CV_32S, cv::Scalar(0)) {}

    // Values per row of the integral, spare columns included.
    static int Step(const cv::Mat& small) { return small.cols + 1 + kSpareColumns; }

    // The integral row of the windows whose top is `y`; rows only ever advance.
    const int* Row(int y) {
        if (m_nFirst < 0 || y >= m_nFirst + kBandRows) Fill(y);
        return m_buffer.ptr<int>(y - m_nFirst);
    }

private:
    void Fill(int first) {
        const int rows = std::min(kBandRows - 1 + m_nWindowRows, m_small.rows - first);
        cv::Mat view = m_buffer(cv::Rect(0, 0, m_small.cols + 1, rows + 1));
        cv::integral(m_small.rowRange(first, first + rows), view, CV_32S);   // into the view
        CV_Assert(view.data == m_buffer.data);
        m_nFirst = first;
    }

    const cv::Mat& m_small;
    const int m_nWindowRows;
    cv::Mat m_buffer;
    int m_nFirst = -1;
};

// The level's size: the image divided by the factor, in single precision.
cv::Size Reduced(cv::Size image, float scale) {
    return cv::Size(cvRound(image.width / scale), cvRound(image.height / scale));
}

// Window positions of a row (their top left corners) from x = begin on the
// step's grid up to end.
struct Span {
    int begin;
    int end;
};

// The spans of row `y` among `areas`, in order, those that meet joined: a
// window is searched once however many areas hold it.
std::vector<Span> Spans(const std::vector<cv::Rect>& areas, int y) {
    std::vector<Span> spans;
    for (const cv::Rect& area : areas)
        if (area.width > 0 && area.y <= y && y < area.br().y) spans.push_back({area.x, area.br().x});
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::vector<Span> joined;
    for (const Span& span : spans) {
        if (!joined.empty() && span.begin <= joined.back().end)
            joined.back().end = std::max(joined.back().end, span.end);
        else
            joined.push_back(span);
    }
    return joined;
}

}  // namespace

TIVCascadeScale::TIVCascadeScale(const TIVFaceCascade& cascade, const cv::Mat& grey, float scale, int stripes)
    : m_cascade(cascade), m_fScale(scale) {
    const cv::Size window = cascade.Window();
    cv::resize(grey, m_small, Reduced(grey.size(), scale), 1. / scale, 1. / scale, cv::INTER_LINEAR_EXACT);
    m_nStep = StepAt(scale);
    m_positions = Positions(grey.size(), window, scale);
    // OpenCV searches the rows in `stripes` stripes of whole steps; when they
    // fall short of the last row, that row is not searched.
    const int stripeRows = std::max((m_positions.height / m_nStep + stripes - 1) / stripes, 1) * m_nStep;
    m_nRowEnd = std::min(stripes * stripeRows, m_positions.height);
    m_found = cv::Size(cvRound(window.width * scale), cvRound(window.height * scale));

    const int step = BandSums::Step(m_small);
    m_normRect = cv::Rect(1, 1, window.width - 2, window.height - 2);
    Corners(m_normRect, step, m_norm);
    m_fNormArea = m_normRect.area();
    m_probes.reserve(cascade.Stumps().size());
    m_bWhole = true;
    for (const TIVFaceCascade::Stump& stump : cascade.Stumps()) {
        const TIVFaceCascade::Feature& feature = cascade.Features()[stump.feature];
        Probe probe;
        for (int i = 0; i < 3; ++i) {
            probe.weights[i] = feature.weights[i];
            Corners(feature.weights[i] != 0.0f ? feature.rects[i] : cv::Rect(), step, probe.corners[i]);
        }
        probe.threshold = stump.threshold;
        probe.left = stump.left;
        probe.right = stump.right;
        probe.inner = feature.inner;
        m_bWhole = m_bWhole && probe.inner != 0;
        m_probes.push_back(probe);
    }
}

cv::Size TIVCascadeScale::Positions(cv::Size image, cv::Size window, float scale) {
    const cv::Size reduced = Reduced(image, scale);
    return cv::Size(std::max(reduced.width + 1 - window.width, 0), std::max(reduced.height + 1 - window.height, 0));
}

void TIVCascadeScale::Run(TIVFaceCascade::Evaluation evaluation, std::vector<cv::Rect>* found) const {
    Search(evaluation, {cv::Rect(0, 0, m_positions.width, m_nRowEnd)}, found);
}

void TIVCascadeScale::RunIn(TIVFaceCascade::Evaluation evaluation, const std::vector<cv::Rect>& regions,
                            std::vector<cv::Rect>* found) const {
    std::vector<cv::Rect> areas;
    for (const cv::Rect& region : regions) areas.push_back(Area(region));
    Search(evaluation, areas, found);
}

cv::Rect TIVCascadeScale::Area(const cv::Rect& region) const {
    const cv::Size window = m_cascade.Window();
    const double scale = m_fScale;
    const int left = std::max(static_cast<int>(std::floor(region.x / scale)), 0) / m_nStep * m_nStep;
    const int top = std::max(static_cast<int>(std::floor(region.y / scale)), 0) / m_nStep * m_nStep;
    const int right = std::min(static_cast<int>(std::ceil(region.br().x / scale)) - window.width + 1, m_positions.width);
    const int bottom = std::min(static_cast<int>(std::ceil(region.br().y / scale)) - window.height + 1, m_nRowEnd);
    return cv::Rect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

void TIVCascadeScale::Search(TIVFaceCascade::Evaluation evaluation, const std::vector<cv::Rect>& areas,
                             std::vector<cv::Rect>* found) const {
    int top = m_nRowEnd, bottom = 0;
    for (const cv::Rect& area : areas)
        if (!area.empty()) {
            top = std::min(top, area.y);
            bottom = std::max(bottom, area.br().y);
        }
    if (top >= bottom) return;
    const bool eight = evaluation == TIVFaceCascade::Evaluation::kFastest && TIVCascadeWindows::Available();
    const TIVCascadeWindows windows(m_cascade.Stages(), m_probes, m_norm, m_fNormArea, m_nStep, m_bWhole);
    BandSums sums(m_small, m_cascade.Window().height);
    NormSquares squares(m_small, m_normRect, m_positions.width);
    std::vector<int> passed;
    for (int y = top; y < bottom; y += m_nStep) {
        const std::vector<Span> spans = Spans(areas, y);
        if (spans.empty()) continue;
        const int* rowSums = sums.Row(y);
        const unsigned* rowSquares = squares.Row(y);
        for (const Span& span : spans) {
            const bool skip = SkippedAt(rowSums, rowSquares, span.begin);
            if (!eight) {
                SpanOneAtATime(rowSums, rowSquares, span.begin, span.end, skip, y, found);
                continue;
            }
            passed.clear();
            windows.Row(rowSums + span.begin, rowSquares + span.begin, span.end - span.begin, skip, &passed);
            for (const int x : passed) found->push_back(Found(span.begin + x, y));
        }
    }
}

// A run of windows the first stage refuses is entered at its first window
// (the one before is not refused, so it skips nothing), and from there every
// other window of the run is visited: the window after the run is skipped
// when the run's last was visited, that is when the run is odd in length.
bool TIVCascadeScale::SkippedAt(const int* sums, const unsigned* squares, int x) const {
    int refused = 0;
    for (int before = x - m_nStep; before >= 0 && Evaluate(sums + before, squares[before], 1) == 0;
         before -= m_nStep)
        ++refused;
    return refused % 2 == 1;
}

void TIVCascadeScale::SpanOneAtATime(const int* sums, const unsigned* squares, int begin, int end, bool skip,
                                     int y, std::vector<cv::Rect>* found) const {
    const size_t stages = m_cascade.Stages().size();
    for (int x = begin; x < end; x += m_nStep) {
        if (skip) {
            skip = false;
            continue;
        }
        const int result = Evaluate(sums + x, squares[x], stages);
        if (result > 0) found->push_back(Found(x, y));
        skip = result == 0;
    }
}

cv::Rect TIVCascadeScale::Found(int x, int y) const {
    return cv::Rect(cvRound(x * m_fScale), cvRound(y * m_fScale), m_found.width, m_found.height);
}

int TIVCascadeScale::Evaluate(const int* sums, unsigned squareSum, size_t stageCount) const {
    const int sum = static_cast<int>(Sum(sums, m_norm));
    const double spread = m_fNormArea * squareSum - static_cast<double>(sum) * sum;
    if (!(spread > 0.)) return -1;
    const float norm = static_cast<float>(1. / std::sqrt(spread));
    if (!TIVCascadeWindows::Varied(m_fNormArea * norm)) return -1;
    const Probe* probe = m_probes.data();
    const std::vector<TIVFaceCascade::Stage>& stages = m_cascade.Stages();
    for (size_t s = 0; s < std::min(stageCount, stages.size()); ++s) {
        double total = 0;
        for (int i = 0; i < stages[s].count; ++i, ++probe) {
            float value = probe->weights[0] * Value(sums, probe->corners[0]) +
                          probe->weights[1] * Value(sums, probe->corners[1]);
            if (probe->weights[2] != 0.0f) value += probe->weights[2] * Value(sums, probe->corners[2]);
            total += value * norm < probe->threshold ? probe->left : probe->right;
        }
        if (total < stages[s].threshold) return -static_cast<int>(s);
    }
    return 1;
}
