#include "host/faces/TIVCascadeWindows.h"

#include <algorithm>

// The eight-window code exists for x86-64 only; other processors take the
// scale's one-at-a-time evaluation, which passes the same windows.
#if defined(__x86_64__)
#include <immintrin.h>

// Functions built for AVX2 alone: no FMA, so that every product is rounded
// before it is added, as in the one-at-a-time evaluation.
#define PLEXA_AVX2 __attribute__((target("avx2")))

namespace {

using Probe = TIVCascadeScale::Probe;

// The sums of a rectangle (corners c: p[c0] - p[c1] - p[c2] + p[c3], wrapping
// like the integral) for the eight windows at p[0] to p[7].
PLEXA_AVX2 inline __m256i Neighbours(const int* p, const int corners[4]) {
    const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + corners[0]));
    const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + corners[1]));
    const __m256i c2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + corners[2]));
    const __m256i c3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + corners[3]));
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(c0, c1), c2), c3);
}

// The even lanes of `low` then of `high`.
PLEXA_AVX2 inline __m256i Evens(__m256i low, __m256i high) {
    const __m256 even = _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                          _MM_SHUFFLE(2, 0, 2, 0));   // l0 l2 h0 h2 | l4 l6 h4 h6
    return _mm256_permute4x64_epi64(_mm256_castps_si256(even), _MM_SHUFFLE(3, 1, 2, 0));
}

// The same for the windows at p[0], p[kStep], ..., p[7 * kStep]; with a step
// of 2, the sums of sixteen neighbours and then the even ones.
template <int kStep>
PLEXA_AVX2 inline __m256i RectSums(const int* p, const int corners[4]) {
    if (kStep == 1) return Neighbours(p, corners);
    return Evens(Neighbours(p, corners), Neighbours(p + 8, corners));
}

// The values at p[0], p[kStep], ..., p[7 * kStep].
template <int kStep>
PLEXA_AVX2 inline __m256i Spaced(const unsigned* p) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (kStep == 1) return low;
    return Evens(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)));
}

template <int kStep>
PLEXA_AVX2 inline __m256 Values(const int* p, const int corners[4]) {
    return _mm256_cvtepi32_ps(RectSums<kStep>(p, corners));
}

// The feature value of `probe` for the eight windows at p[0], p[kStep], ...
// from its weighted rectangle sums in single precision.
template <int kStep>
PLEXA_AVX2 inline __m256 WeightedValues(const int* p, const Probe* probe) {
    __m256 value = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(probe->weights[0]), Values<kStep>(p, probe->corners[0])),
                                 _mm256_mul_ps(_mm256_set1_ps(probe->weights[1]), Values<kStep>(p, probe->corners[1])));
    if (probe->weights[2] != 0.0f)
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_set1_ps(probe->weights[2]), Values<kStep>(p, probe->corners[2])));
    return value;
}

// The whole-number form's value (TIVCascadeScale::Whole) of the eight
// neighbouring windows at p[0] to p[7], in wrapping integers.
PLEXA_AVX2 inline __m256i WholeSums(const int* p, const Probe* probe) {
    __m256i inner = Neighbours(p, probe->corners[1]);
    if (probe->weights[2] != 0.0f) inner = _mm256_add_epi32(inner, Neighbours(p, probe->corners[2]));
    return _mm256_sub_epi32(_mm256_mullo_epi32(inner, _mm256_set1_epi32(probe->inner)), Neighbours(p, probe->corners[0]));
}

// The same value from the whole-number form: equal. With a step of 2 the
// sixteen neighbours are worked out and the even ones picked once at the end:
// picking lanes commutes with lane-wise integer arithmetic, so the values are
// those of picking every rectangle's sums first, at a third of the shuffles.
template <int kStep>
PLEXA_AVX2 inline __m256 WholeValues(const int* p, const Probe* probe) {
    if (kStep == 1) return _mm256_cvtepi32_ps(WholeSums(p, probe));
    return _mm256_cvtepi32_ps(Evens(WholeSums(p, probe), WholeSums(p + 8, probe)));
}

// The lanes of `lanes` whose window passes the stage of `count` probes.
template <int kStep, bool kWhole>
PLEXA_AVX2 int PassStage(const int* p, const Probe* probe, int count, float threshold, __m256 norm, int lanes) {
    __m256d low = _mm256_setzero_pd();
    __m256d high = _mm256_setzero_pd();
    for (int i = 0; i < count; ++i, ++probe) {
        const __m256 value = kWhole ? WholeValues<kStep>(p, probe) : WeightedValues<kStep>(p, probe);
        const __m256 less = _mm256_cmp_ps(_mm256_mul_ps(value, norm), _mm256_set1_ps(probe->threshold), _CMP_LT_OQ);
        const __m256 leaf = _mm256_blendv_ps(_mm256_set1_ps(probe->right), _mm256_set1_ps(probe->left), less);
        low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(leaf)));
        high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(leaf, 1)));
    }
    const __m256d limit = _mm256_set1_pd(threshold);
    const int refused = _mm256_movemask_pd(_mm256_cmp_pd(low, limit, _CMP_LT_OQ)) |
                        (_mm256_movemask_pd(_mm256_cmp_pd(high, limit, _CMP_LT_OQ)) << 4);
    return lanes & ~refused;
}

// Four windows' norms from their sums and (wrapped) square sums; sets the bits
// of those that are not flat.
PLEXA_AVX2 inline __m128 Norms(__m128i sums, __m128i squares, double area, int* varied) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d sum = _mm256_cvtepi32_pd(sums);
    __m256d square = _mm256_cvtepi32_pd(squares);
    // The square sums are unsigned: a negative reading is 2^32 too low.
    square = _mm256_add_pd(square, _mm256_and_pd(_mm256_cmp_pd(square, zero, _CMP_LT_OQ), _mm256_set1_pd(4294967296.0)));
    const __m256d areas = _mm256_set1_pd(area);
    const __m256d spread = _mm256_sub_pd(_mm256_mul_pd(areas, square), _mm256_mul_pd(sum, sum));
    const __m128 norm = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_set1_pd(1.), _mm256_sqrt_pd(spread)));
    const __m256d spreads = _mm256_cmp_pd(spread, zero, _CMP_GT_OQ);
    const __m256d unflat = _mm256_cmp_pd(_mm256_mul_pd(areas, _mm256_cvtps_pd(norm)), _mm256_set1_pd(TIVCascadeWindows::kFlatLimit), _CMP_LT_OQ);
    *varied = _mm256_movemask_pd(_mm256_and_pd(spreads, unflat));
    return norm;
}

template <int kStep, bool kWhole>
PLEXA_AVX2 void RowOf(const std::vector<TIVFaceCascade::Stage>& stages, const std::vector<Probe>& probes,
                      const int norms[4], double normArea, const int* sums, const unsigned* squares, int width,
                      bool skip, std::vector<int>* passed) {   // skip: the next position is skipped
    const int positions = (width + kStep - 1) / kStep;
    for (int first = 0; first < positions; first += 8) {
        const int lanes = std::min(8, positions - first);
        const int* p = sums + first * kStep;
        const __m256i windowSums = RectSums<kStep>(p, norms);
        const __m256i windowSquares = Spaced<kStep>(squares + first * kStep);
        int low = 0, high = 0;
        const __m128 normLow = Norms(_mm256_castsi256_si128(windowSums), _mm256_castsi256_si128(windowSquares),
                                     normArea, &low);
        const __m128 normHigh = Norms(_mm256_extracti128_si256(windowSums, 1),
                                      _mm256_extracti128_si256(windowSquares, 1), normArea, &high);
        const __m256 norm = _mm256_set_m128(normHigh, normLow);
        const int varied = (low | high << 4) & ((1 << lanes) - 1);
        const TIVFaceCascade::Stage& opening = stages.front();
        const int opened = PassStage<kStep, kWhole>(p, probes.data(), opening.count, opening.threshold, norm, varied);
        // Which windows the search visits: one the first stage refuses (a flat
        // one is not refused by a stage) makes it skip the next.
        int alive = 0;
        for (int lane = 0; lane < lanes; ++lane) {
            if (skip) {
                skip = false;
                continue;
            }
            if (opened >> lane & 1)
                alive |= 1 << lane;
            else if (varied >> lane & 1)
                skip = true;
        }
        for (size_t s = 1; s < stages.size() && alive; ++s)
            alive = PassStage<kStep, kWhole>(p, probes.data() + stages[s].first, stages[s].count,
                                     stages[s].threshold, norm, alive);
        for (int lane = 0; lane < lanes; ++lane)
            if (alive >> lane & 1) passed->push_back((first + lane) * kStep);
    }
}

}  // namespace

bool TIVCascadeWindows::Available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#else
bool TIVCascadeWindows::Available() { return false; }
#endif

TIVCascadeWindows::TIVCascadeWindows(const std::vector<TIVFaceCascade::Stage>& stages,
                                     const std::vector<TIVCascadeScale::Probe>& probes, const int norm[4],
                                     double normArea, int step, bool whole)
    : m_stages(stages), m_probes(probes), m_norm(norm), m_fNormArea(normArea), m_nStep(step), m_bWhole(whole) {}

void TIVCascadeWindows::Row(const int* sums, const unsigned* squares, int width, bool skipFirst,
                            std::vector<int>* passed) const {
#if defined(__x86_64__)
    const auto row = m_nStep == 1 ? (m_bWhole ? RowOf<1, true> : RowOf<1, false>)
                                  : (m_bWhole ? RowOf<2, true> : RowOf<2, false>);
    row(m_stages, m_probes, m_norm, m_fNormArea, sums, squares, width, skipFirst, passed);
#else
    // Never reached: Available() is false, so the scale evaluates one window at a time.
    (void)sums, (void)squares, (void)width, (void)skipFirst, (void)passed;
#endif
}
