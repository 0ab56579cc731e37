#include "features/GetColorChannels.h"

#include "arrays/ArrayCreate.h"
#include "arrays/Color.h"
#include "features/OpponentColor.h"
#include "foundation/DecimalText.h"
#include "foundation/Log.h"
#include "foundation/StringParser.h"
#include "foundation/StringUtil.h"

#include <cmath>
#include <memory>
#include <set>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Plane;
typedef Array::Array2dVec3Real64 ColorImage;
typedef std::vector<Plane*> PlaneList;

// Every channel below is computed pixel by pixel straight from the three
// values of the image, with the operations in the order in which the models
// define them (a sum a*R + b*G + c*B is ((a*R + b*G) + c*B)), so a channel is
// one pass over the image and needs no intermediate image.

double Intensity(double r, double g, double b)
{
    return 0.212671 * r + 0.71516 * g + 0.072169 * b;
}

double OpponentE(double r, double g, double b)
{
    return OpponentChannel(0, r, g, b);
}

double OpponentEl(double r, double g, double b)
{
    return OpponentChannel(1, r, g, b);
}

double OpponentEll(double r, double g, double b)
{
    return OpponentChannel(2, r, g, b);
}

// Value v of a pixel divided by the pixel's sum; black (a sum near zero) is
// taken as the neutral chromaticity.
double Chromaticity(double v, double r, double g, double b)
{
    const double sum = r + g + b;
    if (std::fabs(sum) < 1e-5)
        return 1.0 / 3.0;
    return v / sum;
}

// (w1 R + w2 G + w3 B) / (w4 R + w5 G + w6 B + w7), with a divisor near zero
// replaced by 1. With w4 = w5 = w6 = 0 and w7 = 1 it is a plain weighted sum.
struct RatioProjection
{
    double mWeight[7];

    double operator()(double r, double g, double b) const
    {
        double divisor = mWeight[3] * r + mWeight[4] * g + mWeight[5] * b + mWeight[6];
        if (std::fabs(divisor) < 0.001)
            divisor = 1.0;
        return (mWeight[0] * r + mWeight[1] * g + mWeight[2] * b) / divisor;
    }
};

RatioProjection WeightedSum(double a, double b, double c)
{
    return RatioProjection{{a, b, c, 0.0, 0.0, 0.0, 1.0}};
}

// A new plane of the image's size and borders, or null when its block could
// not be allocated (the allocator has logged why).
Plane* NewPlane(const ColorImage* image)
{
    std::unique_ptr<Plane> plane(Array::ArrayClone<Plane>(image));
    if (!plane->Data() && plane->Width() > 0 && plane->Height() > 0)
        return nullptr;
    return plane.release();
}

// A new plane holding op(R, G, B) at every inner pixel, or null (see NewPlane).
template <class PixelOp>
Plane* MakePlane(const ColorImage* image, PixelOp op)
{
    Plane* plane = NewPlane(image);
    if (!plane)
        return nullptr;
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    for (int y = 0; y < height; ++y) {
        const double* in = image->RowPtr(y);
        double* out = plane->RowPtr(y);
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = op(in[0], in[1], in[2]);
    }
    return plane;
}

// A plane of the same size holding op(a, b) at every inner pixel of two
// planes, or null.
template <class PixelOp>
Plane* CombinePlanes(const ColorImage* image, const Plane* a, const Plane* b, PixelOp op)
{
    Plane* plane = NewPlane(image);
    if (!plane)
        return nullptr;
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    for (int y = 0; y < height; ++y) {
        const double* inA = a->RowPtr(y);
        const double* inB = b->RowPtr(y);
        double* out = plane->RowPtr(y);
        for (int x = 0; x < width; ++x)
            out[x] = op(inA[x], inB[x]);
    }
    return plane;
}

// The scaled intensity E' = (E + 1) * (1 / M), M the largest E of the image
// (at least 0; 1 when below 1e-6), so that E' stays positive on images with
// non-negative values and can divide the two opponent color components.
Plane* MakeScaledIntensity(const ColorImage* image)
{
    Plane* plane = MakePlane(image, OpponentE);
    if (!plane)
        return nullptr;
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    double largest = 0.0;
    for (int y = 0; y < height; ++y) {
        const double* row = plane->RowPtr(y);
        for (int x = 0; x < width; ++x)
            if (row[x] > largest)
                largest = row[x];
    }
    if (largest < 1e-6)
        largest = 1.0;
    const double factor = 1.0 / largest;
    for (int y = 0; y < height; ++y) {
        double* row = plane->RowPtr(y);
        for (int x = 0; x < width; ++x)
            row[x] = (row[x] + 1.0) * factor;
    }
    return plane;
}

// Collects the channels of one call. The planes belong to the collector until
// Release hands them out; when any plane could not be made the whole list is
// dropped, so a caller never sees a partial channel list.
class ChannelCollector
{
public:
    explicit ChannelCollector(const ColorImage* image) : mImage(image), mFailed(false) {}

    ~ChannelCollector()
    {
        for (Plane* plane : mPlanes)
            delete plane;
    }

    ChannelCollector(const ChannelCollector&) = delete;
    ChannelCollector& operator=(const ChannelCollector&) = delete;

    const ColorImage* Image() const { return mImage; }

    // Takes over a plane; null records a failed allocation.
    void Add(Plane* plane)
    {
        if (plane)
            mPlanes.push_back(plane);
        else
            mFailed = true;
    }

    template <class PixelOp>
    void AddPixelwise(PixelOp op)
    {
        Add(MakePlane(mImage, op));
    }

    void Fail() { mFailed = true; }

    // Whether a plane could not be made.
    bool Failed() const { return mFailed; }

    PlaneList Release()
    {
        PlaneList planes;
        if (!mFailed)
            planes.swap(mPlanes);
        return planes;
    }

private:
    const ColorImage* mImage;
    bool mFailed;
    PlaneList mPlanes;
};

// "w" and "c": E', El / E', Ell / E'.
void AddInvariantOpponent(ChannelCollector& channels)
{
    const ColorImage* image = channels.Image();
    Plane* scaled = MakeScaledIntensity(image);
    if (!scaled) {
        channels.Fail();
        return;
    }
    channels.Add(scaled);
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    Plane* el = MakePlane(image, OpponentEl);
    Plane* ell = MakePlane(image, OpponentEll);
    if (el && ell) {
        for (int y = 0; y < height; ++y) {
            const double* divisor = scaled->RowPtr(y);
            double* rowEl = el->RowPtr(y);
            double* rowEll = ell->RowPtr(y);
            for (int x = 0; x < width; ++x) {
                rowEl[x] = rowEl[x] / divisor[x];
                rowEll[x] = rowEll[x] / divisor[x];
            }
        }
    }
    channels.Add(el);
    channels.Add(ell);
}

// "hsv": hue in radians scaled by 1/(2 pi) to about 0..1, then saturation,
// from one color conversion per pixel.
void AddHueSaturation(ChannelCollector& channels)
{
    const ColorImage* image = channels.Image();
    Plane* hue = NewPlane(image);
    Plane* saturation = NewPlane(image);
    if (hue && saturation) {
        const int width = static_cast<int>(image->Width());
        const int height = static_cast<int>(image->Height());
        for (int y = 0; y < height; ++y) {
            const double* in = image->RowPtr(y);
            double* outH = hue->RowPtr(y);
            double* outS = saturation->RowPtr(y);
            for (int x = 0; x < width; ++x, in += 3) {
                const Array::Element::Color rgb(Array::Element::Vec3Real64(in[0], in[1], in[2]),
                                                Array::Element::RGB);
                const Array::Element::Vec3Real64 hsi =
                    rgb.Convert(Array::Element::HSI).mValue;
                outH[x] = hsi[0] * 0.15915494327375637;
                outS[x] = hsi[1];
            }
        }
    }
    channels.Add(hue);
    channels.Add(saturation);
}

// "transformedcolor": each of R, G, B shifted to mean 0.5 and scaled to a
// standard deviation of 0.25 (a constant channel only shifted). A descriptor
// that takes gradients loses the shift, and one that normalises each
// channel's block on its own loses the scale: transformedcolorsift writes
// rgbsift's bytes, except in a window whose sum of squares is at most 0.0001
// in one of the two, which FISTDescriptor leaves unnormalised (flat areas).
void AddNormalizedRgb(ChannelCollector& channels)
{
    const ColorImage* image = channels.Image();
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    const double count = static_cast<double>(image->Width() * image->Height());
    for (int k = 0; k < 3; ++k) {
        Plane* plane = MakePlane(image, [k](double r, double g, double b) {
            return k == 0 ? r : (k == 1 ? g : b);
        });
        if (!plane) {
            channels.Fail();
            return;
        }
        double sum = 0.0;
        for (int y = 0; y < height; ++y) {
            const double* row = plane->RowPtr(y);
            for (int x = 0; x < width; ++x)
                sum += row[x];
        }
        const double shift = -(sum / count);
        double squares = 0.0;
        for (int y = 0; y < height; ++y) {
            double* row = plane->RowPtr(y);
            for (int x = 0; x < width; ++x) {
                row[x] = shift + row[x];
                squares += row[x] * row[x];
            }
        }
        const double deviation = std::sqrt(squares / count);
        const double factor = deviation < 1e-5 ? 0.25 : 0.25 * (1.0 / deviation);
        for (int y = 0; y < height; ++y) {
            double* row = plane->RowPtr(y);
            for (int x = 0; x < width; ++x)
                row[x] = 0.5 + factor * row[x];
        }
        channels.Add(plane);
    }
}

// Six fixed weighted sums a R + b G + c B, one channel each.
void AddWeightedSums(ChannelCollector& channels, const double (&weights)[6][3])
{
    for (const double* w : weights)
        channels.AddPixelwise(WeightedSum(w[0], w[1], w[2]));
}

const double sExtOpponentWeights[6][3] = {
    {0, 0.10044, -0.994943},           {-0.912005, 0.299405, -0.280362},
    {-0.56365, 0.0846022, 0.82167},    {0.56365, -0.247118, 0.788182},
    {0.912005, -0.23733, -0.334546},   {0.2126, 0.7152, 0.0722}};

const double sExOpponentWeights[6][3] = {
    {0.707107, 0, -0.707107},          {-0.169759, 0.776534, -0.606775},
    {-0.812024, 0.479925, 0.332099},   {-0.332099, -0.479925, 0.812024},
    {0.606775, -0.776534, 0.169759},   {1, 1, 1}};

// The items of a "tunergb" model text as the string parser cuts them at '+':
// one '+' at the start or the end, and the second of two in a row, are passed
// over, while a third in a row, or a second at the start or the end, cuts an
// empty item.
std::vector<std::string> RatioProjectionItems(const std::string& items)
{
    std::vector<std::string> cut;
    Util::StringParser parser(items, 0);
    while (parser.GetCursor() < items.size())
        cut.push_back(parser.GetString('+', false));
    return cut;
}

// "tunergb": one ratio projection per '+'-separated item of the text after
// the prefix, each item seven numbers w1 to w7 separated by 'x' (missing or
// unreadable numbers count as 0).
void AddRatioProjections(ChannelCollector& channels, const std::string& items)
{
    for (const std::string& item : RatioProjectionItems(items)) {
        Util::StringParser numbers(item, 0);
        RatioProjection projection;
        for (int k = 0; k < 6; ++k)
            projection.mWeight[k] = numbers.GetDouble('x', true, true);
        projection.mWeight[6] = numbers.GetDouble('x', false, true);
        channels.AddPixelwise(projection);
    }
}

// A seed number: a leading 'm' stands for the minus sign, which would end the
// item of a "tunechan-" list.
double SeedNumber(const std::string& piece)
{
    if (!piece.empty() && piece[0] == 'm')
        return -Oskavi::atof(piece.substr(1));
    return Oskavi::atof(piece);
}

double AtanOrZero(double a, double b)
{
    const double angle = std::atan2(a, b);
    return std::isnan(angle) ? 0.0 : angle;
}

// "tunechan-": the named channels of the list in a fixed order (each once),
// then one weighted sum per "seed<a>,<b>,<c>" item in list order.
void AddChannelList(ChannelCollector& channels, const std::string& list,
                    log4cpp::Category& log)
{
    std::set<std::string> names;
    std::vector<std::string> items;
    Util::StringParser parser(list, 0);
    while (parser.GetCursor() < list.size()) {
        const std::string item = parser.GetString('-', false);
        names.insert(item);
        items.push_back(item);
    }
    auto has = [&names](const char* name) { return names.count(name) != 0; };

    if (has("i"))
        channels.AddPixelwise(Intensity);
    if (has("r"))
        channels.AddPixelwise([](double r, double, double) { return r; });
    if (has("g"))
        channels.AddPixelwise([](double, double g, double) { return g; });
    if (has("b"))
        channels.AddPixelwise([](double, double, double b) { return b; });
    if (has("rg"))
        channels.AddPixelwise([](double r, double g, double) { return r - g; });
    if (has("rb"))
        channels.AddPixelwise([](double r, double, double b) { return r - b; });
    if (has("gb"))
        channels.AddPixelwise([](double, double g, double b) { return g - b; });
    if (has("rm"))
        channels.AddPixelwise([](double r, double g, double) { return r + g; });
    if (has("ry"))
        channels.AddPixelwise([](double r, double, double b) { return r + b; });
    if (has("gy"))
        channels.AddPixelwise([](double, double g, double b) { return g + b; });
    if (has("o1"))
        channels.AddPixelwise([](double r, double g, double b) {
            return OpponentEl(r, g, b) * 0.0125 + 0.5;
        });
    if (has("o2"))
        channels.AddPixelwise([](double r, double g, double b) {
            return OpponentEll(r, g, b) * 0.0125 + 0.5;
        });
    if (has("c1") || has("c2")) {
        const ColorImage* image = channels.Image();
        std::unique_ptr<Plane> scaled(MakeScaledIntensity(image));
        std::unique_ptr<Plane> opponent[2] = {
            std::unique_ptr<Plane>(has("c1") ? MakePlane(image, OpponentEl) : nullptr),
            std::unique_ptr<Plane>(has("c2") ? MakePlane(image, OpponentEll) : nullptr)};
        const char* groupNames[2] = {"c1", "c2"};
        for (int k = 0; k < 2; ++k) {
            if (!has(groupNames[k]))
                continue;
            if (!scaled || !opponent[k]) {
                channels.Fail();
                continue;
            }
            channels.Add(CombinePlanes(image, opponent[k].get(), scaled.get(),
                                       [](double component, double divisor) {
                                           return component / divisor *
                                                      0.0011111111111111111 +
                                                  0.5;
                                       }));
        }
    }
    if (has("nr"))
        channels.AddPixelwise(
            [](double r, double g, double b) { return Chromaticity(r, r, g, b); });
    if (has("ng"))
        channels.AddPixelwise(
            [](double r, double g, double b) { return Chromaticity(g, r, g, b); });
    if (has("nb"))
        channels.AddPixelwise(
            [](double r, double g, double b) { return Chromaticity(b, r, g, b); });
    if (has("p1"))
        channels.AddPixelwise([](double r, double g, double) { return AtanOrZero(r, g); });
    if (has("p2"))
        channels.AddPixelwise([](double r, double, double b) { return AtanOrZero(r, b); });
    if (has("p3"))
        channels.AddPixelwise([](double, double g, double b) { return AtanOrZero(g, b); });

    for (const std::string& item : items) {
        if (item.compare(0, 4, "seed") != 0)
            continue;
        Util::StringParser pieces(item.substr(4), 0);
        const double a = SeedNumber(pieces.GetString(',', true));
        const double b = SeedNumber(pieces.GetString(',', true));
        const double c = SeedNumber(pieces.GetString(',', false));
        LOG_DEBUG(log, "Seed a " << a << " b " << b << " c " << c);
        channels.AddPixelwise(WeightedSum(a, b, c));
    }
}

// The channel names of a "tunechan-" list, as AddChannelList knows them.
const char* const sListChannelNames[] = {"i",  "r",  "g",  "b",  "rg", "rb", "gb",
                                         "rm", "ry", "gy", "o1", "o2", "c1", "c2",
                                         "nr", "ng", "nb", "p1", "p2", "p3"};

// A number as the model texts take it: all of the piece is one finite
// decimal number, without blanks, so that the engine's leading-number read
// of it gives exactly that number.
bool IsFiniteDecimalPiece(const std::string& piece)
{
    double value = 0.0;
    return ReadFiniteDecimalText(piece, value);
}

// One to seven numbers joined by single 'x': the weights of a ratio
// projection, those left out at the end being 0.
bool IsRatioProjectionItem(const std::string& item)
{
    const std::vector<std::string> weights = StringPieces(item, 'x');
    if (weights.size() > 7)
        return false;
    for (const std::string& weight : weights)
        if (!IsFiniteDecimalPiece(weight))
            return false;
    return true;
}

// "seed" and three numbers joined by single ',', each with an optional 'm'
// in front for minus.
bool IsSeedItem(const std::string& item)
{
    if (item.compare(0, 4, "seed") != 0)
        return false;
    const std::vector<std::string> numbers = StringPieces(item.substr(4), ',');
    if (numbers.size() != 3)
        return false;
    for (const std::string& number : numbers)
        if (!IsFiniteDecimalPiece(!number.empty() && number[0] == 'm' ? number.substr(1) : number))
            return false;
    return true;
}

bool IsListChannelName(const std::string& item)
{
    for (const char* name : sListChannelNames)
        if (item == name)
            return true;
    return false;
}

// What is not read whole in the items of a "tunergb" model; empty when all is.
std::string RatioProjectionsFault(const std::string& items)
{
    // The parser passes over blanks before an item, which a weight cannot
    // hold either.
    for (char c : items)
        if (IsTextBlank(c))
            return "holds white space";
    // The items are taken as the projections are made of them: an empty one
    // the parser cuts would be a channel of zeros.
    const std::vector<std::string> cut = RatioProjectionItems(items);
    if (cut.empty())
        return "has no item after \"tunergb\"";
    for (const std::string& item : cut) {
        if (item.empty())
            return "has an empty item, which would be a channel of zeros";
        if (!IsRatioProjectionItem(item))
            return "has the item " + StringShownQuoted(item) +
                   ", which is not one to seven finite decimal numbers joined by single \"x\"";
    }
    return std::string();
}

// What is not read whole in the items of a "tunechan-" list; empty when all
// is. Empty items are passed over by the list, as by AddChannelList.
std::string ChannelListFault(const std::string& list)
{
    bool anyItem = false;
    for (const std::string& item : StringPieces(list, '-')) {
        if (item.empty())
            continue;
        anyItem = true;
        if (item.compare(0, 4, "seed") == 0) {
            if (!IsSeedItem(item))
                return "has the item " + StringShownQuoted(item) +
                       ", which is not \"seed\" and three finite decimal numbers joined by "
                       "single \",\" (each may start with \"m\" for minus)";
        } else if (!IsListChannelName(item)) {
            return "has the item " + StringShownQuoted(item) +
                   ", which is no channel of a tunechan- list (i, r, g, b, rg, rb, gb, rm, ry, "
                   "gy, o1, o2, c1, c2, nr, ng, nb, p1, p2, p3 or seed<a>,<b>,<c>)";
        }
    }
    return anyItem ? std::string() : "has no item after \"tunechan-\"";
}

} // namespace

bool IsWholeColorModel(const std::string& colorModel, std::string* fault)
{
    static const char* const sExactNames[] = {"",    "no",  "rg",          "opponent",
                                              "w",   "c",   "hsv",         "transformedcolor",
                                              "rgb", "extopponent", "exopponent", "t"};
    for (const char* name : sExactNames)
        if (colorModel == name)
            return true;
    std::string found = "is no color model";
    if (colorModel.compare(0, 7, "tunergb") == 0)
        found = RatioProjectionsFault(colorModel.substr(7));
    else if (colorModel.compare(0, 9, "tunechan-") == 0)
        found = ChannelListFault(colorModel.substr(9));
    if (fault)
        *fault = found;
    return found.empty();
}

std::vector<Array::Array2dScalarReal64*> GetColorChannels(Array::Array2dVec3Real64* image,
                                                          std::string colorModel,
                                                          bool* memoryRefused)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.GetColorChannels");
    LOG_DEBUG(sLog, "colorModel=" << StringShownInMessage(colorModel));

    ChannelCollector channels(image);
    if (colorModel == "t")
        colorModel =
            "tunechan-seed1,2,0-seed1,m2,1-seed1,m2,2-seed2,1,m2-seed2,m1,m2-seed2,m2,m1-";
    if (colorModel.empty() || colorModel == "no" || colorModel == "rg" || colorModel == "hsv")
        channels.AddPixelwise(Intensity);
    if (colorModel == "rg") {
        channels.AddPixelwise(
            [](double r, double g, double b) { return Chromaticity(r, r, g, b); });
        channels.AddPixelwise(
            [](double r, double g, double b) { return Chromaticity(g, r, g, b); });
    }
    if (colorModel == "opponent") {
        channels.AddPixelwise(OpponentE);
        channels.AddPixelwise(OpponentEl);
        channels.AddPixelwise(OpponentEll);
    }
    if (colorModel == "w" || colorModel == "c")
        AddInvariantOpponent(channels);
    if (colorModel == "hsv")
        AddHueSaturation(channels);
    if (colorModel == "transformedcolor")
        AddNormalizedRgb(channels);
    if (colorModel == "rgb") {
        channels.AddPixelwise([](double r, double, double) { return r; });
        channels.AddPixelwise([](double, double g, double) { return g; });
        channels.AddPixelwise([](double, double, double b) { return b; });
    }
    if (colorModel == "extopponent")
        AddWeightedSums(channels, sExtOpponentWeights);
    if (colorModel == "exopponent")
        AddWeightedSums(channels, sExOpponentWeights);
    if (colorModel.compare(0, 7, "tunergb") == 0)
        AddRatioProjections(channels, colorModel.substr(7));
    if (colorModel.compare(0, 9, "tunechan-") == 0)
        AddChannelList(channels, colorModel.substr(9), sLog);
    if (memoryRefused)
        *memoryRefused = channels.Failed();
    return channels.Release();
}

std::vector<Array::Array2dScalarReal64*> GetColorChannels(Array::Array2dVec3UInt8* image,
                                                          std::string colorModel,
                                                          bool* memoryRefused)
{
    std::unique_ptr<ColorImage> copy(MakeDoubleImage(image));
    if (!copy) {
        if (memoryRefused)
            *memoryRefused = true;
        return PlaneList();
    }
    return GetColorChannels(copy.get(), colorModel, memoryRefused);
}

ColorImage* MakeDoubleImage(const Array::Array2dVec3UInt8* image)
{
    std::unique_ptr<ColorImage> copy(Array::ArrayClone<ColorImage>(image));
    if (!copy->Data() && image->Width() > 0 && image->Height() > 0)
        return nullptr;
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = image->RowPtr(y);
        double* out = copy->RowPtr(y);
        for (int i = 0; i < 3 * width; ++i)
            out[i] = in[i];
    }
    return copy.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
