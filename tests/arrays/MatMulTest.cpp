#include "arrays/MatMul.h"

#include "arrays/ArraySystem.h"
#include "support/AddressHeadroom.h"
#include "support/LogCapture.h"
#include "support/Sanitizer.h"
#include "support/TestSupport.h"

#include <cblas.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Matrix::MatCreate;
using Oskavi::Core::Matrix::MatMul;

std::unique_ptr<Array2dScalarReal64> RandomMatrix(int rows, int columns, std::mt19937& random,
                                                  int border = 0)
{
    std::unique_ptr<Array2dScalarReal64> m(new Array2dScalarReal64(columns, rows, border, border));
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (double* p = m->Data(); p != m->Data() + m->StorageCount(); ++p)
        *p = value(random);
    return m;
}

// The textbook triple loop over the inner pixels.
double ProductElement(const Array2dScalarReal64& a, const Array2dScalarReal64& b, int r, int c)
{
    double sum = 0.0;
    for (int k = 0; k < a.Width(); ++k)
        sum += a.Value(k, r) * b.Value(c, k);
    return sum;
}

TEST(MatMul, MatchesTheTripleLoop)
{
    struct Case
    {
        int m, k, n, border;
    } cases[] = {{1, 1, 1, 0}, {2, 3, 4, 0}, {7, 128, 5, 0}, {33, 17, 65, 0}, {4, 6, 3, 2}};
    std::mt19937 random(5);
    for (const Case& c : cases) {
        auto a = RandomMatrix(c.m, c.k, random, c.border);
        auto b = RandomMatrix(c.k, c.n, random, c.border);
        std::unique_ptr<Array2dScalarReal64> p(MatMul(a.get(), b.get()));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->Height(), c.m);
        ASSERT_EQ(p->Width(), c.n);
        EXPECT_EQ(p->BorderWidth(), 0);
        EXPECT_EQ(p->BorderHeight(), 0);
        for (int r = 0; r < c.m; ++r)
            for (int col = 0; col < c.n; ++col)
                EXPECT_NEAR(p->Value(col, r), ProductElement(*a, *b, r, col), 1e-12 * c.k)
                    << c.m << "x" << c.k << "x" << c.n << " at " << r << "," << col;
    }
}

TEST(MatMul, EmptyInnerDimensionGivesZeros)
{
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(3, 0));
    std::unique_ptr<Array2dScalarReal64> b(MatCreate<Array2dScalarReal64>(0, 4));
    std::unique_ptr<Array2dScalarReal64> p(MatMul(a.get(), b.get()));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Height(), 3);
    ASSERT_EQ(p->Width(), 4);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p->Data()[i], 0.0);

    std::unique_ptr<Array2dScalarReal64> noRows(MatCreate<Array2dScalarReal64>(0, 3));
    std::unique_ptr<Array2dScalarReal64> c(MatCreate<Array2dScalarReal64>(3, 2));
    std::unique_ptr<Array2dScalarReal64> q(MatMul(noRows.get(), c.get()));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Height(), 0);
    EXPECT_EQ(q->Width(), 2);
}

TEST(MatMul, NonconformantOperandsAreRefused)
{
    LumivexTest::LogCapture log;
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(2, 3));
    std::unique_ptr<Array2dScalarReal64> b(MatCreate<Array2dScalarReal64>(2, 3));
    EXPECT_EQ(MatMul(a.get(), b.get()), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Core.Matrix.MatMul", "nonconformant MatMul operands: 2,3 x 2,3"));
}

// The BLAS maps a working buffer of many MB at the first product that needs
// one and keeps it. A product for which there is no room for that buffer is
// still made, right, and nothing is refused or logged as an error: by the
// BLAS where it already holds its buffer (an earlier product of this test
// process may have left it so), otherwise by the program's own loop.
TEST(MatMul, ProductWithoutRoomForTheBlasBufferIsMade)
{
    if (LumivexTest::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space";
    std::mt19937 random(7);
    auto smallA = RandomMatrix(2, 3, random);
    auto smallB = RandomMatrix(3, 2, random);
    std::unique_ptr<Array2dScalarReal64> small(MatMul(smallA.get(), smallB.get()));
    ASSERT_NE(small, nullptr);
    auto a = RandomMatrix(300, 200, random);
    auto b = RandomMatrix(200, 300, random);
    const std::string outcome = LumivexTest::UnderAddressHeadroom(
        [&] {
            Oskavi::Core::Array::ArraySystem& system = Oskavi::Core::Array::ArraySystem::Instance();
            const std::int32_t refusals = system.RefusalCount();
            LumivexTest::LogCapture log;
            std::unique_ptr<Array2dScalarReal64> p(MatMul(a.get(), b.get()));
            std::ostringstream text;
            text << "refusals added " << system.RefusalCount() - refusals << ", errors "
                 << log.Count("ERROR");
            if (!p)
                return text.str() + ", not made";
            int wrong = 0;
            for (int r = 0; r < 300; r += 37)
                for (int c = 0; c < 300; c += 41)
                    wrong += std::fabs(p->Value(c, r) - ProductElement(*a, *b, r, c)) > 1e-12 * 200;
            text << ", made, " << wrong << " wrong";
            return text.str();
        },
        64 << 20);
    EXPECT_EQ(outcome, "refusals added 0, errors 0, made, 0 wrong");
}

// The products as the probe makes them, in a process of its own under an
// address-space or data limit: for each, whether it was made, its hash, its
// error, who made it and how much the address space grew meanwhile; then the
// products made by the loop and whether the BLAS was seen to take its
// buffer.
struct ProbeProducts
{
    std::vector<std::string> outcomes;
    std::vector<std::uint64_t> hashes;
    std::vector<double> errors;
    std::vector<std::string> makers;
    std::vector<long long> growths;
    unsigned long long loopProducts = 99;
    int held = -1;
    std::string buffer;
};

struct ProductShape
{
    int m, k, n;
};

ProbeProducts RunProbe(const std::string& limit, int headroomMiB,
                       const std::vector<ProductShape>& shapes, const std::string& setting = "")
{
    std::vector<std::string> args = {limit, std::to_string(headroomMiB)};
    if (!setting.empty())
        args.push_back(setting);
    for (const ProductShape& s : shapes)
        args.insert(args.end(), {std::to_string(s.m), std::to_string(s.k), std::to_string(s.n)});
    LumivexTest::TempDir dir;
    const LumivexTest::ProcessResult result =
        LumivexTest::RunProcess(LUMIVEX_BLAS_BUFFER_PROBE, args, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    ProbeProducts products;
    std::istringstream lines(result.out);
    std::string word;
    while (lines >> word) {
        if (word == "product") {
            int m = 0, k = 0, n = 0;
            std::string outcome;
            lines >> m >> k >> n >> outcome;
            products.outcomes.push_back(outcome);
            std::string hash = "0";
            double error = -1;
            std::string maker;
            long long growth = -1;
            if (outcome == "made")
                lines >> hash >> error >> maker >> growth;
            products.hashes.push_back(std::stoull(hash, nullptr, 16));
            products.errors.push_back(error);
            products.makers.push_back(maker);
            products.growths.push_back(growth);
        } else if (word == "loop") {
            lines >> word >> products.loopProducts;
        } else if (word == "held") {
            lines >> products.held;
        } else if (word == "buffer") {
            lines >> products.buffer;
        }
    }
    return products;
}

// The operands the probe makes: values that no double holds exactly.
double ProbeOperand(int row, int column, int salt)
{
    return ((row * 37 + column * 11 + salt) % 101 - 50) / 7.0;
}

// The FNV-1a hash of the bytes of the product the BLAS makes, asked directly.
std::uint64_t BlasProductHash(const ProductShape& s)
{
    std::vector<double> a(static_cast<std::size_t>(s.m) * s.k);
    std::vector<double> b(static_cast<std::size_t>(s.k) * s.n);
    std::vector<double> c(static_cast<std::size_t>(s.m) * s.n);
    for (int r = 0; r < s.m; ++r)
        for (int col = 0; col < s.k; ++col)
            a[r * s.k + col] = ProbeOperand(r, col, 1);
    for (int r = 0; r < s.k; ++r)
        for (int col = 0; col < s.n; ++col)
            b[r * s.n + col] = ProbeOperand(r, col, 2);
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, s.m, s.n, s.k, 1.0, a.data(), s.k,
                b.data(), s.n, 0.0, c.data(), s.n);
    std::uint64_t hash = 1469598103934665603ull;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.data());
    for (std::size_t i = 0; i < c.size() * sizeof(double); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Two products in a fresh process, each under an address-space or data limit:
// one small enough that OpenBLAS makes it without its working buffer on
// processors where it has small-matrix kernels (and with it elsewhere), one
// that needs the buffer everywhere. Which of them maps the buffer is seen
// first in runs without a limit, as the address space grows by megabytes.
// - Without room for the buffer (64 MiB beyond what the process holds; the
//   buffer takes 128 MiB) both are made: the one that needs no buffer by the
//   BLAS, to the bit as without a limit; the one that does by the
//   program's loop, right within rounding.
// - With room (512 MiB), the BLAS takes its buffer at the product that needs
//   it and makes both, to the bit as without a limit.
// - Without room, after the BLAS took its buffer for a product asked of it
//   directly (the program does not know it holds one), neither product needs
//   a buffer, on any processor: the BLAS makes both, to the bit as without a
//   limit, and maps nothing more.
// - The BLAS's buffer is never a block from malloc, its fallback when the
//   mapping is refused (some of its kernels fault in a block so aligned):
//   with room for the buffer only in free memory that the heap holds below
//   a block in use, the loop makes the product that needs the buffer; with
//   that free memory at the top of the heap, the heap hands it back and the
//   BLAS maps its buffer there.
TEST(MatMul, ProductsUnderALimitAreMadeByTheBlasWhereItCanHaveItsBufferAndByTheLoopElsewhere)
{
    if (LumivexTest::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space";
    const std::vector<ProductShape> shapes = {{2, 3, 2}, {300, 200, 300}};
    std::vector<std::uint64_t> blasHashes;
    for (const ProductShape& s : shapes)
        blasHashes.push_back(BlasProductHash(s));
    // Each product made first in a process of its own, without a limit: the
    // BLAS maps its buffer for it when the address space grows by more than
    // the result takes and a megabyte.
    std::vector<bool> needsBuffer;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE("product " + std::to_string(i) + " without a limit");
        const ProbeProducts free = RunProbe("none", 0, {shapes[i]});
        ASSERT_EQ(free.outcomes, std::vector<std::string>{"made"});
        EXPECT_EQ(free.hashes[0], blasHashes[i]);
        EXPECT_EQ(free.makers[0], "blas");
        EXPECT_EQ(free.loopProducts, 0u);
        EXPECT_EQ(free.held, 0);
        const long long resultBytes = 8ll * shapes[i].m * shapes[i].n;
        needsBuffer.push_back(free.growths[0] > resultBytes + (1 << 20));
    }
    EXPECT_TRUE(needsBuffer[1]) << "the large product was made without a buffer";

    struct Case
    {
        const char* limit;
        int headroomMiB;
        const char* setting; // of the probe, made before the limit
        bool room;           // for the buffer, as a mapping
    } cases[] = {
        {"as", 64, "", false},
        {"data", 64, "", false},
        {"as", 512, "", true},
        {"data", 512, "", true},
        {"as", 64, "warm", false},
        {"data", 64, "warm", false},
        {"as", 64, "freeHeap", false},
        {"data", 64, "freeHeap", false},
        {"as", 64, "freeHeapTop", true},
        {"data", 64, "freeHeapTop", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " with " + std::to_string(c.headroomMiB) +
                     " MiB of headroom, setting " + c.setting);
        const bool warm = std::string(c.setting) == "warm";
        const ProbeProducts products = RunProbe(c.limit, c.headroomMiB, shapes, c.setting);
        ASSERT_EQ(products.outcomes, std::vector<std::string>(shapes.size(), "made"));
        unsigned long long byLoop = 0;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            SCOPED_TRACE("product " + std::to_string(i));
            EXPECT_LE(products.errors[i], 1e-15 * shapes[i].k);
            const bool blas = c.room || warm || !needsBuffer[i];
            EXPECT_EQ(products.makers[i], blas ? "blas" : "loop");
            if (blas) {
                EXPECT_EQ(products.hashes[i], blasHashes[i]);
            }
            if (warm) {
                EXPECT_LE(products.growths[i], 8ll * shapes[i].m * shapes[i].n + (1 << 20));
            }
            byLoop += !blas;
        }
        EXPECT_EQ(products.loopProducts, byLoop);
        EXPECT_EQ(products.held, c.room ? 1 : 0);
        EXPECT_EQ(products.buffer, c.room ? "mapping" : "none");
    }
}

} // namespace
