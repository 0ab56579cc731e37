// Training and encoding speed of the Gaussian-mixture code, on synthetic
// samples drawn with the tests' fixed-seed generator (the mixture code works
// on descriptor vectors, not on images). The rate counts
// samples x Gaussians x dimensions per second: every sample is scored against
// every Gaussian in every dimension.

#include "Link/GMM/fisher.h"
#include "Link/GMM/gmm.h"

#include "../tests/Link/GMM/GmmTestSupport.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <streambuf>
#include <vector>

namespace {

// Samples drawn around ngauss random centres; the centres themselves become
// the model's means.
struct SyntheticData
{
    int ngauss;
    int ndim;
    std::vector<std::vector<double>> centres;
    std::vector<std::vector<double>> samples;

    SyntheticData(int nsamples, int _ngauss, int _ndim, std::uint64_t seed) : ngauss(_ngauss), ndim(_ndim)
    {
        GmmTest::FixedSeedRandom random(seed);
        centres.assign(ngauss, std::vector<double>(ndim));
        for (auto& c : centres)
            for (double& v : c)
                v = random.Uniform(-3, 3);
        samples.assign(nsamples, std::vector<double>(ndim));
        for (auto& x : samples) {
            const auto& c = centres[random.Next() % ngauss];
            for (int d = 0; d < ndim; ++d)
                x[d] = c[d] + 0.8 * random.Normal();
        }
    }

    std::vector<double*> SamplePointers()
    {
        std::vector<double*> p;
        for (auto& x : samples)
            p.push_back(x.data());
        return p;
    }

    void SetModel(gaussian_mixture<double>& gmm)
    {
        std::vector<double*> means, vars;
        std::vector<std::vector<double>> unit(ngauss, std::vector<double>(ndim, 1.0));
        for (int k = 0; k < ngauss; ++k) {
            means.push_back(centres[k].data());
            vars.push_back(unit[k].data());
        }
        gmm.set(means, vars, std::vector<double>(ngauss, 1.0));
    }
};

// Swallows what em writes, so that the progress lines do not mix with the report.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
};

void BM_EmTraining(benchmark::State& state)
{
    const int nsamples = 100000, ngauss = 64, ndim = 64, iterations = 10;
    SyntheticData data(nsamples, ngauss, ndim, 71);
    const std::vector<double*> samples = data.SamplePointers();
    em_param settings = {iterations, 100.0f, -1e30f, 0.0001f, 1e-9f, 0.01f}; // never stop early

    NullBuffer sink;
    for (auto _ : state) {
        state.PauseTiming();
        gaussian_mixture<double> gmm(settings, ngauss, ndim);
        data.SetModel(gmm);
        state.ResumeTiming();
        std::streambuf* previous = std::cout.rdbuf(&sink);
        gmm.em(samples);
        std::cout.rdbuf(previous);
        benchmark::DoNotOptimize(gmm.get_coef());
    }
    state.counters["sgd/s"] = benchmark::Counter(
        static_cast<double>(nsamples) * ngauss * ndim * iterations * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmTraining)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_FisherEncoding(benchmark::State& state)
{
    const int nsamples = 2000, ngauss = 256, ndim = 128;
    SyntheticData data(nsamples, ngauss, ndim, 72);
    const std::vector<double*> samples = data.SamplePointers();
    gaussian_mixture<double> gmm(ngauss, ndim);
    data.SetModel(gmm);
    // The settings of the Fisher quantizer.
    fisher_param param = {false, true, true, 0.5f, 2.0f};
    fisher<double> encoder(param);
    encoder.set_model(gmm);
    std::vector<double> fv(encoder.dim());

    for (auto _ : state) {
        encoder.compute(samples, fv.data());
        benchmark::DoNotOptimize(fv.data());
    }
    state.counters["sgd/s"] = benchmark::Counter(static_cast<double>(nsamples) * ngauss * ndim * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FisherEncoding)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
