#pragma once

// InterestPointFeature: the extraction pipeline of a run. Built once from the
// property set into which the driver copied every option, it holds the whole
// configuration (read from that property set, never from the command line),
// the feature definition naming what it produces, the codebook and reduction
// matrices once the driver hands them over, the spatial-pyramid cells, the
// timing groups "detector", "descriptor" and "projection", and the generator
// of the point subsampling. It turns detector and descriptor names into calls
// of the detectors and descriptor engines.
//
// Flags of its own (recGauss, clusterInput, noRandomizeSeed) are false only
// for "", "0", "false" and "no"; stored ini files rely on this rule, which
// differs from the option table's.

#include "arrays/Array2dTem.h"
#include "arrays/FeatureDefinition.h"
#include "arrays/FeatureTable.h"
#include "arrays/FeatureTableResult.h"
#include "arrays/InterestPointSelector.h"
#include "arrays/MatList.h"
#include "arrays/Quid.h"
#include "features/PointDescriptorTable.h"
#include "foundation/CmdOptions.h"
#include "foundation/PersistencyFile.h"
#include "foundation/PropertySet.h"
#include "foundation/Random.h"
#include "foundation/TimeStats.h"

#include <log4cpp/Category.hh>

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

class SpatialQuantizer;

class InterestPointFeature
{
public:
    typedef Array::Array2dVec3UInt8 Image;
    typedef Array::Array2dScalarReal64 Matrix;

    // Registers the extraction options in the process-wide option table, the
    // three SURF options last. Options already present are not looked for, so
    // a table must get them once: the driver's RegisterOptions adds them to
    // the table it fills for the run, through the second form.
    static void AddCmdOptions();
    // The same in the given table.
    static void AddCmdOptions(CmdOptions& options);

    // Reads the configuration from the property set, which must outlive the
    // object. Accepts every text: unknown names fail later, per image.
    explicit InterestPointFeature(Util::PropertySet& properties);
    ~InterestPointFeature();
    InterestPointFeature(const InterestPointFeature&) = delete;
    InterestPointFeature& operator=(const InterestPointFeature&) = delete;

    // Replaces the selectors by one per cell of the property "pointSelector"
    // (see PyramidCells.h) and, for a non-empty value, records it as the
    // parameter "ps"; returns "". A value that MakePyramidSelectors refuses
    // (a cell text the selector does not know, or a text that yields no cell
    // or would lose cells) leaves no selector and no "ps", and the result is
    // why, beginning with the selector's "Unknown pointSelector".
    std::string ConfigurePyramid(Util::PropertySet& properties);

    // A new point table, owned by the caller, from the detector of that name
    // (exact, case-sensitive) run on the image, its feature definition parsed
    // from the name; null after an ERROR for a name no detector has, and when
    // the detector could not run (it says why).
    PointDescriptorTable* ApplyDetector(Image* image, std::string detectorName);

    // Computes the named descriptor for the points of the table, in place, or
    // replaces the table where the descriptor makes points of its own: dense
    // SIFT puts its grids in place of the points (the table may be replaced
    // by one of the same feature definition), VIFT leaves none. The first matching rule
    // decides: "huesift"/"huefist", names ending in "fist" or "sift", VIFT
    // names, "surf", "dift"/"dixt", "none", and the region descriptors, which
    // throw their text for a name they do not know. The image stays the
    // caller's.
    void ComputeDescriptors(PointDescriptorTable*& table, Image* image,
                            std::string descriptorName);

    // The object owns the matrix from then on; a matrix held before is deleted.
    void SetCodebook(Matrix* codebook);
    void SetReduction(Matrix* reduction);

    bool GetClusterInput() const { return mClusterInput; }
    FeatureTable* GetClusterInputData() const { return mClusterInputData; }
    Util::TimeStats& GetTimeStats() { return mTimeStats; }
    int GetBorderWidth() const { return mBorderWidth; }
    bool GetRecGauss() const { return mRecGauss; }
    const FeatureDefinition& GetFeatureDefinition() const { return mFeatureDefinition; }
    int GetKeepLimited() const { return mKeepLimited; }
    const std::string& GetOutputFormat() const { return mOutputFormat; }
    Matrix* GetCodebook() const { return mCodebook; }
    Matrix* GetReduction() const { return mReduction; }
    const std::vector<Geometry::InterestPointSelector*>& GetPointSelectors() const
    {
        return mPointSelectors;
    }
    const std::vector<double>& GetDenseScales() const { return mDenseScales; }
    int GetSurfHaarSize() const { return mSurfHaarSize; }
    int GetSurfSubregionSize() const { return mSurfSubregionSize; }
    int GetSurfSpaciality() const { return mSurfSpaciality; }
    Util::PropertySet* GetProperties() const { return mProperties; }
    Util::Random& GetRandom() { return mRandom; }

    // The whole extraction for one image, which stays the caller's: cuts the
    // border of mBorderWidth off each side (unless wholeImage), loads the
    // points of loadRegions when that file is present or runs the detector
    // named "detector", saves them to saveRegions, computes the descriptor
    // named "descriptor", and then encodes them on the codebook, or keeps
    // keepLimited of them at random and adds them to the cluster input or
    // writes them to output. Point files hold 1-based positions in the whole
    // image; an image without points is no failure (its file holds none, or
    // with a codebook a zero row per cell). False, after an ERROR, when there
    // is no point table (a detector that could not run, a point file that
    // could not be read), no region inside the border, or a point file that
    // was named could not be written; texts thrown by the point-file reader,
    // the descriptors and the projection pass through.
    bool FindInterestPoints(Image* image, Oskavi::Quid imageId, Persistency::File output,
                            bool wholeImage, Persistency::File loadRegions,
                            Persistency::File saveRegions);

    // Codebook projection (CodebookProjection*.cpp). Encodes the descriptors
    // of an image's points per spatial-pyramid cell in the given mode: "hard"
    // and "hardmatrix" (nearest-codeword histograms), "hardindex" (each
    // descriptor replaced by its nearest codeword's number), "unc" (Gaussian
    // kernel weights of width codebookSigma), "sig..." (weighted residuals to
    // the four nearest codewords), "sdc..." and "mdc..." (residual statistics
    // of the codebook), "forest" (leaf votes of the random-forest codebook).
    // Takes the table and returns a new one with one row per cell (a table
    // without points gets a zero row per cell); in "hardindex" it returns the
    // table itself, or a new table without rows for a table without points.
    // Width and height are the image area the cells divide. Descriptors of
    // another length than the codewords throw the text "Dimensionality
    // mismatch!" (with a reduction matrix of other sizes: "bye") after an
    // ERROR. Null, with the table deleted, after an ERROR when the projection
    // cannot be made: a mode CheckCodebookMode refuses (it is asked for every
    // table), a random forest whose trees do not fit, exhausted memory.
    PointDescriptorTable* ProjectOntoCodebook(PointDescriptorTable* table, std::string mode,
                                              int width, int height, Oskavi::Quid id);
    // The mode routines add into the cell vectors and the per-cell point
    // counts that ProjectOntoCodebook prepares; false when a matrix could not
    // be made or the input does not fit (logged).
    bool ProjectHardMatrix(std::vector<Vector::VectorTem<double>*>& cells, Matrix* descriptors,
                           int width, int height, std::vector<int>& xs, std::vector<int>& ys,
                           std::vector<double>& regCount);
    bool ProjectHardIndex(Matrix* descriptors, PointDescriptorTable* table);
    bool ProjectUNC(std::vector<Vector::VectorTem<double>*>& cells, Matrix* descriptors,
                    int width, int height, std::vector<int>& xs, std::vector<int>& ys,
                    std::vector<double>& regCount);
    bool ProjectSig(std::vector<Vector::VectorTem<double>*>& cells, std::string mode,
                    Matrix* descriptors, int width, int height, std::vector<int>& xs,
                    std::vector<int>& ys, std::vector<double>& regCount);
    bool ProjectForest(std::vector<Vector::VectorTem<double>*>& cells, Matrix* descriptors,
                       int width, int height, std::vector<int>& xs, std::vector<int>& ys,
                       std::vector<double>& regCount);
    // Whether the pipeline, as it is equipped, can serve the mode; ERROR and
    // false for a name that is no mode (case counts: "Hard" is none), for the
    // quantizer modes (the quantizer slot is never filled), for "forest"
    // without a random forest that names codewords, for the other modes
    // without codewords, for "unc" with codebookSigma empty or 0 (every weight
    // would be 0/0), and for "sdc..." and "mdc..." without the difference
    // statistics (or, for "mdc", without bins). The messages of a mode that cannot be served at all list
    // the ones that can.
    bool CheckCodebookMode(const std::string& mode);

    // The codebook road of FindInterestPoints, once the descriptors of an
    // image are computed (ImageEncoding.cpp); both log "preparing for
    // codebook" first.
    // EncodeImage: without extra boxes. Times the encoding in the group
    // "projection" and replaces the table by its encoding
    // (ProjectOntoCodebook), which is the image's output. False, with `table`
    // null, when there is no encoding to write (the projection has said why;
    // the quantizer modes "fisher", "kdhard", "closestword" and
    // "closestword5", which need the quantizer slot that this program never
    // fills, among them).
    bool EncodeImage(PointDescriptorTable*& table, int width, int height, Oskavi::Quid imageId);
    // EncodeExtraBoxes: with extra boxes. Encodes the points of every box of
    // the image (boxes of other images skipped) in the box's own coordinates,
    // handing the vectors to the result sink only; the table stays as it was
    // and nothing is to be written.
    void EncodeExtraBoxes(PointDescriptorTable* table, Oskavi::Quid imageId);

    // Hooks that the program itself never fills. The object owns the forest
    // and the matrix list with its matrices; the result sink stays the
    // caller's.
    void SetForest(FeatureTable* forest);
    void SetCodebookMatrices(Core::Matrix::MatList* matrices);
    void SetResult(FeatureTableResult* result);
    // Not owned; one row per box: image identifier and box identifier in the
    // packed 64-bit form, then x0, y0, x1, y1 in pixels of the image.
    void SetExtraBoxes(Array::Array2dScalarUInt64* boxes);
    Array::Array2dScalarUInt64* GetExtraBoxes() const { return mExtraBoxes; }

private:
    // Empties the table and fills it with the dense SIFT grid of every
    // "spacing-cellSize" item of ds_scales, in order; the table may be
    // replaced by the first grid's own (with the table's feature definition).
    void ComputeDenseSift(PointDescriptorTable*& table, Image* image, const std::string& name);

    static log4cpp::Category& sLog;

    bool mClusterInput;
    // Descriptors accumulated with clusterInput; made by the first image.
    FeatureTable* mClusterInputData;
    Util::TimeStats mTimeStats;
    int mBorderWidth;
    bool mRecGauss;
    FeatureDefinition mFeatureDefinition;
    int mKeepLimited;
    std::string mOutputFormat;
    // Random-forest codebook; owned. Nothing in the program sets it.
    FeatureTable* mForest;
    // One codeword per row; owned.
    Matrix* mCodebook;
    // Descriptor reduction matrix; owned.
    Matrix* mReduction;
    // Further matrices of the signature encodings; owned with its matrices.
    Core::Matrix::MatList* mCodebookMatrices;
    // Sink of the per-cell vectors; not owned.
    FeatureTableResult* mResult;
    // Extra boxes keyed by image identifier; not owned.
    Array::Array2dScalarUInt64* mExtraBoxes;
    // One per pyramid cell or box, in cell order; owned.
    std::vector<Geometry::InterestPointSelector*> mPointSelectors;
    std::vector<double> mDenseScales;
    // Set only for descriptor names ending in "surf".
    int mSurfHaarSize;
    int mSurfSubregionSize;
    int mSurfSpaciality;
    // Quantizer of the codebook modes that need one; not owned.
    SpatialQuantizer* mQuantizer;
    // The settings; not owned.
    Util::PropertySet* mProperties;
    Util::Random mRandom;

    // Writes the table with the border offset and the output format; false
    // after an ERROR naming the file.
    bool ExportPoints(const PointDescriptorTable& table, const Persistency::File& file) const;
    // Appends every descriptor of the table to mClusterInputData under
    // imageId, making the table on first use; false when it cannot grow.
    bool AddClusterInput(const PointDescriptorTable& table, const Oskavi::Quid& imageId);
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
