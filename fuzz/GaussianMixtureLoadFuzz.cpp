// The GMM model file reader over one file: gaussian_mixture<T>::load for both
// element types (the file carries no mark of its type, so either may meet
// it). Every parameter of a model that loads is read, and the model is
// evaluated at one sample, which reads its derived values.

#include "FuzzSupport.h"

#include "Link/GMM/gmm.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

template <class T>
void Load(const std::string& path)
{
    gaussian_mixture<T> model(1, 1);
    if (model.load(path.c_str()) != 0)
        return;
    for (int k = 0; k < model.n_gauss(); ++k) {
        LumivexFuzz::Touch(static_cast<double>(model.get_coef()[k]));
        for (int d = 0; d < model.n_dim(); ++d)
            LumivexFuzz::Touch(static_cast<double>(model.get_mean()[k][d] + model.get_var()[k][d]));
    }
    // A model without Gaussians has no arrays, whatever dimension it names.
    if (model.n_gauss() == 0)
        return;
    const std::vector<T> sample(static_cast<std::size_t>(model.n_dim()), T(0.5));
    std::vector<T> posteriors(static_cast<std::size_t>(model.n_gauss()));
    LumivexFuzz::Touch(static_cast<double>(model.log_p(sample.data(), posteriors.data())));
    for (T p : posteriors)
        LumivexFuzz::Touch(static_cast<double>(p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = LumivexFuzz::WriteScratchFile("model.gmm", data, size);
    Load<float>(path);
    Load<double>(path);
    return 0;
}
