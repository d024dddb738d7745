// The face-aware layout: its candidates tile the canvas, its choice keeps the
// faces whole that a strip would cut, gives every image its cell and is the
// same for the same photos.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RectFixtures.h"

#include "PlacementRun.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "layout/TIVFaceAwareLayout.h"
#include "layout/TIVLayoutCandidates.h"
#include "layout/TIVLayoutScore.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "roi/TIVROISelector.h"

namespace {

typedef TIVImgWindowDimension Dimension;

struct Photo {
    int width, height;
    Dimension roi;
    std::vector<Dimension> faces;   // image coordinates
};

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// A model as ROI selection leaves it: sizes, ROIs, faces relative to the ROI
// and in image coordinates; no cells yet.
struct Model {
    explicit Model(const std::vector<Photo>& photos) {
        info.m_pImgInfoList = NewList();
        info.m_pCellList = NewList();
        for (const Photo& photo : photos) {
            TIVImageInfoUnit* image = new TIVImageInfoUnit();
            image->m_nImgWidth = photo.width;
            image->m_nImgHeight = photo.height;
            image->m_pFinalROIDimension = new Dimension(photo.roi);
            image->m_fRoiAspectRatio = static_cast<float>(photo.roi.width) / photo.roi.height;
            image->m_pRankerInfo = new TIVImgRankerImageInfo();
            if (!photo.faces.empty()) {
                image->m_pRankerInfo->m_nFaceScore = 1;
                image->m_pRankerInfo->m_pFaceList = NewList();
                image->m_pRankerInfo->m_pFixedFaceList = NewList();
                for (const Dimension& face : photo.faces) {
                    image->m_pRankerInfo->m_pFixedFaceList->TIVInsertItem(new Dimension(face));
                    image->m_pRankerInfo->m_pFaceList->TIVInsertItem(new Dimension(Rect(
                        face.x_pos - photo.roi.x_pos, face.y_pos - photo.roi.y_pos, face.width, face.height)));
                }
            }
            info.m_pImgInfoList->TIVInsertItem(image);
        }
    }
    ~Model() {
        TIVDeleteList(info.m_pImgInfoList);
        TIVDeleteList(info.m_pCellList);
    }
    TIVImageInfoUnit* Image(int k) { return static_cast<TIVImageInfoUnit*>(info.m_pImgInfoList->TIVGetAtPosition(k)); }

    TIVImageAnalysisInfo info;
};

std::unique_ptr<TIVConfig> Config(int images, int width, int height) {
    std::unique_ptr<TIVConfig> config(new TIVConfig());
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, images);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, width);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, height);
    config->SetConfig(TIV_CONFIG_LAYOUT_MODE, TIV_LAYOUT_FACES);
    return config;
}

// A close-up portrait: the whole 450 x 600 photo is its ROI, the face sits in
// its upper half.
Photo CloseUp() { return {450, 600, Rect(0, 0, 450, 600), {Rect(120, 130, 200, 220)}}; }
Photo Building() { return {450, 600, Rect(0, 0, 450, 600), {}}; }
Photo SquareCloseUp() { return {600, 600, Rect(0, 0, 600, 600), {Rect(200, 150, 200, 220)}}; }
// Four people side by side in a 4:3 photo, of whom the detector found the
// second from the right only: the ROI is a tall crop around that face.
Photo GroupWithOneFaceFound() {
    return {1920, 1440, Rect(760, 0, 680, 1440), {Rect(940, 200, 220, 220)}};
}
const Dimension kFacesMissed[] = {Rect(250, 210, 190, 190), Rect(660, 90, 180, 180),
                             Rect(1280, 170, 170, 200)};

std::vector<Box> Boxes(const std::vector<Dimension>& cells) {
    std::vector<Box> boxes;
    for (const Dimension& c : cells) boxes.push_back({c.x_pos, c.y_pos, c.width, c.height, c.mergedType});
    return boxes;
}

bool Overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The cells of a line arrangement tile the canvas exactly: inside it, no two
// overlapping, together as large as the canvas.
std::string TilingProblems(const std::vector<Box>& cells, int width, int height) {
    std::ostringstream out;
    long long area = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Box& c = cells[i];
        if (c.width < 1 || c.height < 1 || c.x < 0 || c.y < 0 || c.x + c.width > width || c.y + c.height > height)
            out << " outside or empty " << c;
        area += static_cast<long long>(c.width) * c.height;
        for (size_t j = i + 1; j < cells.size(); ++j)
            if (Overlap(c, cells[j])) out << " overlap " << c << " " << cells[j];
    }
    if (area != static_cast<long long>(width) * height) out << " area " << area;
    return out.str();
}

}  // namespace

TEST(FaceAwareLayout, EveryCandidateTilesTheCanvasWithOneCellPerPhoto) {
    const float shapes[] = {0.75f, 1.0f, 1.5f, 0.56f, 1.33f, 0.8f, 2.2f, 0.45f, 1.1f};
    // The whole photos around those ROIs.
    const float photoShapes[] = {1.33f, 1.0f, 1.5f, 0.75f, 1.5f, 1.33f, 2.2f, 0.75f, 1.33f};
    const struct {
        int width, height;
    } canvases[] = {{1080, 1920}, {1920, 1080}, {1000, 1000}, {333, 777}, {1601, 899}};
    for (const auto& canvas : canvases) {
        for (int images = 1; images <= 9; ++images) {
            std::vector<float> aspects(shapes, shapes + images);
            std::vector<float> photoAspects(photoShapes, photoShapes + images);
            std::unique_ptr<TIVConfig> config = Config(images, canvas.width, canvas.height);
            const std::vector<TIVLayoutCandidate> candidates =
                TIVLayoutCandidates(config.get(), canvas.width, canvas.height)
                    .TIVBuild(aspects, photoAspects, 0, 0);
            int lines = 0;
            for (const TIVLayoutCandidate& candidate : candidates) {
                SCOPED_TRACE(testing::Message() << canvas.width << "x" << canvas.height << " images " << images
                                                << (candidate.fromGrid ? " grid" : " lines"));
                EXPECT_EQ(candidate.cells.size(), static_cast<size_t>(images));
                if (candidate.fromGrid) {
                    EXPECT_TRUE(ThickGaps(Boxes(candidate.cells), canvas.width, canvas.height).empty());
                } else {
                    ++lines;
                    EXPECT_EQ(TilingProblems(Boxes(candidate.cells), canvas.width, canvas.height), "");
                }
            }
            // One photo has one layout, the whole canvas, which the grid gives first.
            if (images > 1) {
                EXPECT_GT(lines, 0) << canvas.width << "x" << canvas.height << " images " << images;
            }
        }
    }
}

// Three close-ups and a building on a portrait canvas: the grid lays them out
// as full-width strips, which show the faces from the forehead down only.
TEST(FaceAwareLayout, TheChosenLayoutShowsTheFacesThatStripsCut) {
    Model model({SquareCloseUp(), CloseUp(), CloseUp(), Building()});
    std::unique_ptr<TIVConfig> config = Config(4, 1080, 1920);
    TIVLayoutScore score(config.get(), model.info.m_pImgInfoList);
    std::vector<Dimension> strips;
    for (int k = 0; k < 4; ++k) strips.push_back(Rect(0, 480 * k, 1080, 480));
    EXPECT_LT(score.TIVScore(strips, {0, 1, 2, 3}).faces, 0.5);

    const TIVFaceAwareLayout::Choice choice = TIVFaceAwareLayout(config.get()).TIVChoose(&model.info);
    ASSERT_EQ(choice.cellOfPhoto.size(), 4u);
    const TIVLayoutScore::Terms terms = score.TIVScore(choice.candidate.cells, choice.cellOfPhoto);
    EXPECT_DOUBLE_EQ(terms.faces, 1.0);
    EXPECT_DOUBLE_EQ(terms.total, choice.score);
}

// The shape term measures a cell against the shapes from the ROI's to the
// whole photo's: the fitting fills all of those with the ROI whole.
TEST(FaceAwareLayout, CellsBetweenTheRoisShapeAndThePhotosCostNothingInShape) {
    Model model({GroupWithOneFaceFound()});
    std::unique_ptr<TIVConfig> config = Config(1, 1080, 1920);
    TIVLayoutScore score(config.get(), model.info.m_pImgInfoList);
    const struct {
        Dimension cell;
        bool close;   // within the range, so the term is 1
    } cases[] = {
        {Rect(0, 0, 472, 1000), true},     // the ROI's shape
        {Rect(0, 0, 1000, 1000), true},    // between the two
        {Rect(0, 0, 1333, 1000), true},    // the photo's shape
        {Rect(0, 0, 300, 1000), false},    // narrower than the ROI
        {Rect(0, 0, 2500, 1000), false},   // wider than the photo
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell.width << "x" << c.cell.height);
        const double aspect = score.TIVScore({c.cell}, {0}).aspect;
        if (c.close) {
            EXPECT_NEAR(aspect, 1.0, 1e-3);
        } else {
            EXPECT_LT(aspect, 0.8);
        }
    }
}

// A group photo with one face found among close-ups gets a cell near its own
// shape, which shows the faces the detector missed as well.
TEST(FaceAwareLayout, APhotoWhoseRoiFramesTheFacesFoundKeepsTheOnesMissed) {
    const struct {
        int width, height;
    } canvases[] = {{1080, 1920}, {1920, 1080}, {1080, 1080}};
    for (const auto& canvas : canvases) {
        SCOPED_TRACE(testing::Message() << canvas.width << "x" << canvas.height);
        Model model({CloseUp(), GroupWithOneFaceFound(), SquareCloseUp(), CloseUp()});
        std::unique_ptr<TIVConfig> config = Config(4, canvas.width, canvas.height);
        const TIVFaceAwareLayout::Choice choice = TIVFaceAwareLayout(config.get()).TIVChoose(&model.info);
        ASSERT_EQ(choice.cellOfPhoto.size(), 4u);
        TIVLayoutScore score(config.get(), model.info.m_pImgInfoList);
        EXPECT_DOUBLE_EQ(score.TIVScore(choice.candidate.cells, choice.cellOfPhoto).faces, 1.0);
        const Dimension shown = score.TIVShownRegion(1, choice.candidate.cells[choice.cellOfPhoto[1]]);
        for (const Dimension& face : kFacesMissed) {
            EXPECT_LE(shown.x_pos, face.x_pos) << "face at " << face.x_pos;
            EXPECT_GE(shown.x_pos + shown.width, face.x_pos + face.width) << "face at " << face.x_pos;
        }
    }
}

TEST(FaceAwareLayout, EveryImageGetsItsCellAndTheSamePhotosTheSameLayout) {
    std::vector<std::vector<Box>> runs;
    for (int run = 0; run < 2; ++run) {
        Model model({SquareCloseUp(), CloseUp(), Building(), CloseUp(), Building()});
        std::unique_ptr<TIVConfig> config = Config(5, 1080, 1920);
        int wide = -1;
        int tall = -1;
        ASSERT_EQ(TIVFaceAwareLayout(config.get()).TIVChooseLayout(&model.info, wide, tall), 1);
        EXPECT_EQ(model.info.m_nLandscapeCount, wide);
        EXPECT_EQ(model.info.m_nPortraitCount, tall);
        ASSERT_EQ(model.info.m_pCellList->TIVGetCount(), 5);
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(model.Image(k)->m_bCellAssigned);
            ASSERT_NE(model.Image(k)->m_pFixedCellDimension, nullptr);
            EXPECT_EQ(model.Image(k)->m_pFixedCellDimension->canvas_width, 1080);
        }
        // The engine's assignment keeps the cells given and puts image k in cell k.
        TIVROISelector selector(config.get());
        ASSERT_EQ(selector.TIVContentBasedCellAssignment(&model.info, tall, wide), 1);
        std::vector<Box> cells;
        for (int k = 0; k < 5; ++k) {
            const Dimension& cell = *model.Image(k)->m_pFixedCellDimension;
            const Dimension& listed = *static_cast<Dimension*>(model.info.m_pCellList->TIVGetAtPosition(k));
            EXPECT_EQ(cell.x_pos, listed.x_pos);
            EXPECT_EQ(cell.y_pos, listed.y_pos);
            cells.push_back({cell.x_pos, cell.y_pos, cell.width, cell.height, cell.mergedType});
        }
        EXPECT_EQ(TilingProblems(cells, 1080, 1920).find("overlap"), std::string::npos);
        runs.push_back(cells);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(FaceAwareLayout, AModelWithoutOneImagePerShownPhotoIsLeftAlone) {
    Model model({CloseUp(), Building()});
    std::unique_ptr<TIVConfig> config = Config(3, 1080, 1920);
    int wide = 7;
    int tall = 7;
    EXPECT_EQ(TIVFaceAwareLayout(config.get()).TIVChooseLayout(&model.info, wide, tall), -2);
    EXPECT_EQ(model.info.m_pCellList->TIVGetCount(), 0);
    EXPECT_FALSE(model.Image(0)->m_bCellAssigned);
    EXPECT_EQ(wide, 7);
}
