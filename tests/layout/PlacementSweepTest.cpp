// Every request the driver can meet: 1-20 images, every split of them into
// landscape, portrait and square photos, on landscape, portrait and square
// canvases down to 100 x 100, with random placement off and on.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlacementRun.h"

namespace {

struct Canvas {
    int width, height;
};

// 1601 and 899 leave a remainder when divided by 2, 3, 4 or 5, so cells on that canvas come out
// unequal and the rounding at their edges is put to the test; the 100-pixel sides give the
// smallest cells.
const Canvas kCanvases[] = {
    {1200, 800}, {1601, 899}, {150, 100},    // landscape
    {800, 1200}, {333, 777}, {1037, 1920}, {100, 150},   // portrait
    {1000, 1000}, {777, 777}, {100, 100},    // square
};

int CountOfType(const std::vector<Box>& cells, int mergedType) {
    int count = 0;
    for (const Box& c : cells) count += c.mergedType == mergedType;
    return count;
}

// Right and bottom edges are exclusive: on a 1200 wide canvas a cell at x = 600 may be 600 wide
// but not 601. A cell of zero width or height counts as broken even when it lies inside.
bool InsideCanvas(const Box& c, const Canvas& canvas) {
    return c.width > 0 && c.height > 0 && c.x >= 0 && c.y >= 0 && c.x + c.width <= canvas.width &&
           c.y + c.height <= canvas.height;
}

bool SortedByAspectRatio(const std::vector<Box>& cells) {
    for (size_t i = 1; i < cells.size(); ++i) {
        const float before =
            static_cast<float>(cells[i - 1].width) / static_cast<float>(cells[i - 1].height);
        const float after =
            static_cast<float>(cells[i].width) / static_cast<float>(cells[i].height);
        // Equal ratios pass, so cells of one shape may stand in any order; a list of zero or one
        // cell counts as sorted.
        if (after < before) return false;
    }
    return true;
}

// Every property the driver guarantees for one request, as text naming each
// broken one; without random placement the same request gives the same cells.
std::string Problems(const PlacementRequest& request) {
    const Canvas canvas{request.width, request.height};
    const PlacementOutcome outcome = RunPlacement(request);
    // The checks go on after a failure, so one request can report several broken properties; an
    // empty string means none.
    std::ostringstream out;
    if (outcome.status != 1) out << " status " << outcome.status;
    if (static_cast<int>(outcome.cells.size()) != request.images)
        out << " cells " << outcome.cells.size();
    if (!outcome.cellsCarryCanvas) out << " canvas size not carried";
    for (const Box& c : outcome.cells)
        if (!InsideCanvas(c, canvas)) out << " outside or empty " << c;
    if (!SortedByAspectRatio(outcome.cells)) out << " not sorted by width / height";
    // Three sources have to agree: the counts kept by the placement, those written back to the
    // analysis record and the merged types of the cells themselves. With 2 wide cells and 1 tall
    // one, two cells have type 1 and one has type 0.
    if (outcome.hCellCount != outcome.landscapeCount ||
        outcome.vCellCount != outcome.portraitCount ||
        CountOfType(outcome.cells, 1) != outcome.hCellCount ||
        CountOfType(outcome.cells, 0) != outcome.vCellCount)
        out << " counts " << outcome.hCellCount << "/" << outcome.landscapeCount << " wide, "
            << outcome.vCellCount << "/" << outcome.portraitCount << " tall";
    for (const Box& gap : ThickGaps(outcome.cells, canvas.width, canvas.height))
        out << " gap " << gap.x << "," << gap.y << " " << gap.width << " x " << gap.height;
    // Placement without random draws must not depend on state left by an earlier run, so the
    // request is run again and the cells are compared in order.
    if (!request.random && !(RunPlacement(request).cells == outcome.cells))
        out << " differs on a second run";
    return out.str();
}

// Every number of images from 1 to 20 and every split of it into landscape,
// portrait and square photos, on `canvas`.
std::vector<PlacementRequest> RequestsOn(const Canvas& canvas, bool random) {
    // n images split in (n + 1)(n + 2) / 2 ways, 3 for one image and 231 for twenty, 1770 in all;
    // ten canvases with random placement off and on make 35400 requests.
    std::vector<PlacementRequest> requests;
    for (int images = 1; images <= 20; ++images) {
        for (int landscape = 0; landscape <= images; ++landscape) {
            for (int portrait = 0; landscape + portrait <= images; ++portrait) {
                const int square = images - landscape - portrait;
                requests.push_back(
                    {images, canvas.width, canvas.height, landscape, portrait, square, random});
            }
        }
    }
    return requests;
}

std::string Describe(const PlacementRequest& r) {
    std::ostringstream out;
    out << r.images << " images on " << r.width << " x " << r.height << " (" << r.landscape
        << " landscape, " << r.portrait << " portrait" << (r.random ? ", random" : "") << ")";
    return out.str();
}

}  // namespace

TEST(PlacementSweep, EveryRequestGivesItsCellsInsideAndCoveringTheCanvas) {
    std::vector<std::string> failures;
    for (const bool random : {false, true}) {
        for (const Canvas& canvas : kCanvases) {
            for (const PlacementRequest& request : RequestsOn(canvas, random)) {
                const std::string problems = Problems(request);
                if (!problems.empty()) failures.push_back(Describe(request) + ":" + problems);
            }
        }
    }
    std::ostringstream report;
    for (const std::string& f : failures) report << f << "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " requests fail:\n" << report.str();
}
