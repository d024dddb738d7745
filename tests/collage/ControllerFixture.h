// Collages for the controller's tests. A CollageFixture owns the configuration
// of a CollageRequest over photos that a FakeHost serves (owned by the test and
// living longer than the fixture), a canvas of its own, and the controller; it
// runs the creation stages in the order the worker chains them.
//
//   FakeHost host;
//   host.AddImage("a.jpg", 200, 160);  ...
//   CollageFixture collage(CollageRequest({"a.jpg", "b.jpg", "c.jpg"}));
//   ASSERT_EQ(collage.LayOut(), 1);     // decoded, ranked, ROIs set, placed
//   collage.Image(0)->m_pFinalROIDimension ...
//
// LayOut sets every ROI itself (the central half of each photo unless told
// otherwise) instead of running the ROI search, so that the geometry a test
// starts from is known. Single test thread.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CollageRequest.h"
#include "collage/TIVController.h"
#include "core/TIVBuffer.h"
#include "core/TIVImgWindowDimension.h"

class TIVImageInfoUnit;
class TIVRoiComponentUnit;

// x, y, width, height.
struct Box {
    int x, y, width, height;
};
bool operator==(const Box& a, const Box& b);
std::ostream& operator<<(std::ostream& out, const Box& box);

class CollageFixture {
public:
    using RoiChoice = std::function<Box(const TIVImageInfoUnit& image)>;

    explicit CollageFixture(const CollageRequest& request);   // runs DoInitCollage

    CollageFixture(const CollageFixture&) = delete;
    CollageFixture& operator=(const CollageFixture&) = delete;

    // The creation stages as the worker chains them, ROI search included.
    // The first result other than 1, else 1.
    int Create();
    // DoCreateCollage, then every kept image gets the ROI `roi` chooses (its
    // faces made relative to it), a selector is created, and DoRoiPlacement
    // runs. The first result other than 1, else 1.
    int LayOut(const RoiChoice& roi = CentralHalf);
    // Clears the canvas to 0 and runs DoRoiStitching.
    int Stitch();
    // True when no pixel of the canvas kept the cleared value (ARGB8888:
    // every pasted pixel carries alpha 255).
    bool CanvasFullyWritten() const;
    const TIVBuffer& Canvas() const { return *m_canvas; }

    TIVController& Controller() { return m_controller; }
    TIVImageAnalysisInfo* Model() { return m_controller.m_pImgAnalysisInfo; }
    int Count();
    TIVImageInfoUnit* Image(int position);
    TIVRoiComponentUnit* Component(int position);
    TIVImgWindowDimension* Cell(int position);
    int Shown();   // key 1 as it stands

    static Box CentralHalf(const TIVImageInfoUnit& image);

private:
    std::unique_ptr<TIVBuffer> m_canvas;   // outlives the configuration that points at it
    TIVController m_controller;
};

Box BoxOf(const TIVImgWindowDimension* rect);
// True when `rect` lies inside a width x height area.
bool Inside(const TIVImgWindowDimension* rect, int width, int height);
