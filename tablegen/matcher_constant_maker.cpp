#include "matcher_constant_maker.h"

#include <cmath>
#include <cstdio>

namespace tembrix::tablegen {
namespace {

constexpr double kTwoPi = 6.2831853071796;

void Fill(double divisor, MatcherConstants::Rows& c, MatcherConstants::Rows& s) {
    for (int k = 0; k < MatcherConstants::kBins; ++k) {
        const double step = k * kTwoPi / divisor;
        double angle = 0.0;  // accumulated, not recomputed as n·step
        for (int n = 0; n < MatcherConstants::kSamples; ++n) {
            c[k][n] = std::cos(angle);
            s[k][n] = std::sin(angle);
            angle = angle + step;
        }
    }
}

std::string Hex(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

void AppendRows(std::string& out, const char* name, const MatcherConstants::Rows& rows) {
    out += "inline constexpr Rows ";
    out += name;
    out += " = {{\n";
    for (const auto& row : rows) {
        out += "    {{";
        for (int n = 0; n < MatcherConstants::kSamples; ++n) {
            out += (n == 0 ? "" : ", ") + Hex(row[n]);
        }
        out += "}},\n";
    }
    out += "}};\n\n";
}

}  // namespace

MatcherConstants ComputeMatcherConstants() {
    MatcherConstants m{};
    Fill(64, m.cosFine, m.sinFine);
    Fill(32, m.cosHarmonic, m.sinHarmonic);
    m.gain[0] = 0;
    for (int r = 1; r < MatcherConstants::kGainSteps; ++r) {
        m.gain[r] = static_cast<std::int32_t>(std::pow(1.0357, r) + r - 0.5);
    }
    return m;
}

std::string MatcherConstantsHeader(const MatcherConstants& m) {
    std::string out =
        "// Made by tembrix-make-matcher-constants (tablegen/matcher_constant_maker.cpp), then\n"
        "// laid out by clang-format. Do not edit: a test checks every value against\n"
        "// the C library, bit for bit.\n"
        "#pragma once\n\n"
        "#include <array>\n#include <cstdint>\n\n"
        "namespace tembrix::matcher_constants {\n\n"
        "using Rows = std::array<std::array<double, 32>, 16>;\n\n"
        "// cos and sin of the accumulated angle at sample n of bin k: a(0) = 0,\n"
        "// a(n+1) = a(n) + k·2π/64 on the fine grid, k·2π/32 on the harmonic one,\n"
        "// with 2π taken as 6.2831853071796.\n";
    AppendRows(out, "kCosFine", m.cosFine);
    AppendRows(out, "kSinFine", m.sinFine);
    AppendRows(out, "kCosHarmonic", m.cosHarmonic);
    AppendRows(out, "kSinHarmonic", m.sinHarmonic);
    out +=
        "// The gain ladder: step r scales a table value by kGain[r] / 4096; kGain[r]\n"
        "// is pow(1.0357, r) + r - 0.5 cut to an integer, and 0 at step 0.\n"
        "inline constexpr std::array<std::int32_t, 256> kGain = {\n   ";
    for (int r = 0; r < MatcherConstants::kGainSteps; ++r) {
        out += " " + std::to_string(m.gain[r]) + ",";
    }
    out += "\n};\n\n}  // namespace tembrix::matcher_constants\n";
    return out;
}

}  // namespace tembrix::tablegen
