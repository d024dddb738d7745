#include "stitching/TIVStitchingLUT.h"

#include <cmath>

namespace {

double RoundToSixDecimals(double value) { return std::round(value * 1e6) / 1e6; }

std::array<double, 300> MakeExpTable() {
    std::array<double, 300> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = RoundToSixDecimals(std::exp(-static_cast<double>(i + 1) / 100.0));
    return table;
}

// The ramp positions are accumulated exactly as the curves were first tabled:
// a double addition stored back into a float, which is not the same as adding 0.01f.
std::array<double, 101> MakePowerTable(double exponent) {
    std::array<double, 101> table{};
    float x = 0.0f;
    for (double& entry : table) {
        entry = RoundToSixDecimals(255.0 * std::pow(static_cast<double>(x), exponent));
        x = static_cast<float>(x + 0.01);
    }
    return table;
}

}  // namespace

const std::array<double, 300> gExpLUT = MakeExpTable();
const std::array<double, 101> gPowDefaultMaxAlphaLUT = MakePowerTable(1.3);
const std::array<double, 101> gPowTopMaxAlphaLUT = MakePowerTable(1.36);

unsigned char TIVPowerTableByte(const std::array<double, 101>& table, float s) {
    const float position = 100.0f * s;
    const size_t last = table.size() - 1;
    size_t index = 0;
    if (position >= static_cast<float>(last))
        index = last;
    else if (position > 0.0f)
        index = static_cast<size_t>(position);
    const int value = static_cast<int>(table[index]);
    return static_cast<unsigned char>(value < 255 ? value : 255);
}
