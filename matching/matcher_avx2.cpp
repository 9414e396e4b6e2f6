#include <immintrin.h>

#include "matcher_block_search.h"

namespace tembrix::block_search {
namespace {

// The same with AVX2, one lane a value: every step is the same integer
// operation, so the sum is the same to the last bit.
[[gnu::target("avx2")]] inline std::int64_t CostOfEightAvx2(const std::uint16_t* v,
                                                            std::int32_t gain,
                                                            const std::int32_t* y) {
    const __m256i values =
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
    // v·G < 65536 · 7923 fits 32 bits.
    const __m256i scaled =
        _mm256_srai_epi32(_mm256_mullo_epi32(values, _mm256_set1_epi32(gain)), 12);
    const __m256i d = _mm256_srai_epi32(
        _mm256_sub_epi32(scaled, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y))), 3);
    const __m256i a = _mm256_abs_epi32(d);
    const __m256i square = _mm256_mullo_epi32(a, a);  // below 2^28
    // 32 × 32 → 64-bit products of the even lanes, then of the odd ones.
    const __m256i even = _mm256_mul_epu32(square, a);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(square, 32), _mm256_srli_epi64(a, 32));
    const __m256i four = _mm256_add_epi64(even, odd);
    __m128i two = _mm_add_epi64(_mm256_castsi256_si128(four), _mm256_extracti128_si256(four, 1));
    two = _mm_add_epi64(two, _mm_unpackhi_epi64(two, two));
    return _mm_cvtsi128_si64(two);
}

struct Avx2Cost {
    [[gnu::target("avx2")]] static std::int64_t Of(const std::uint16_t* v, std::int32_t gain,
                                                   const std::int32_t* y) {
        return CostOfEightAvx2(v, gain, y);
    }
};

// AVX2 alone brings no fused multiply-add, so every product rounds as in the
// portable build; the scoring is integer arithmetic throughout.
[[gnu::target("avx2")]] TEMBRIX_FLATTEN void SearchBlockAvx2(const SpectrumTable& table, int base,
                                                             Search& normal, Search* half,
                                                             std::int64_t& narrowedFor,
                                                             Best& best) {
    SearchBlockBody<Avx2Cost>(table, base, normal, half, narrowedFor, best);
}

}  // namespace

Avx2Build Avx2SearchBlock() {
    return {SearchBlockAvx2, __builtin_cpu_supports("avx2") != 0};
}

}  // namespace tembrix::block_search
