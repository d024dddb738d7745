// Binding of the rect list to the final grid: one rect per cell, swallowed
// cells included, each taking its cell's geometry clipped to the canvas.
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVMathUtility.h"
#include "layout/RectP.h"

namespace {

rectShape* RectAt(TIVCollectionUtility* list, int index) {
    return static_cast<rectShape*>(list->TIVGetAtPosition(index));
}

// True when the list holds the first `count` rects and one of them is unbound,
// so that a draw is sure to end.
bool HasUnboundRect(TIVCollectionUtility* list, int count) {
    if (!list || count < 1 || list->TIVGetCount() < count) return false;
    for (int i = 0; i < count; ++i) {
        if (!RectAt(list, i)->IsPasted()) return true;
    }
    return false;
}

}  // namespace

int RectP::getNextImage(bool random) {
    const int count = totalCellCount;
    if (!HasUnboundRect(m_pRectList, count)) return -1;
    for (;;) {
        int index = 0;
        if (random) {
            index = static_cast<int>(static_cast<unsigned>(TIVMathUtility::TIVRandomGen()) %
                                     static_cast<unsigned>(count));
        } else {
            index = static_cast<int>(++gPlacementCounter % static_cast<uint32_t>(count));
        }
        if (!RectAt(m_pRectList, index)->IsPasted()) return index;
        TIVDebugMsgFlow("already selected %d", index);
    }
}

void RectP::PasteOnTheGrid(bool random) {
    if (!m_pRectList || m_pRectList->TIVGetCount() < totalCellCount) {
        TIVDebugMsgException("PasteOnTheGrid: fewer rects than the %d cells", totalCellCount);
        return;
    }
    for (int k = 0; k < totalCellCount; ++k) {
        const int index = getNextImage(random);
        if (index < 0) return;   // every rect is already bound
        rectShape* rect = RectAt(m_pRectList, index);
        const rectShape& cell = pCells[k];
        rect->bIsAbsorbed = cell.bIsAbsorbed;
        rect->setXY(cell.x_pos, cell.y_pos);
        rect->width = cell.width;
        rect->height = cell.height;
        rect->mergedType = cell.mergedType;
        if (rect->x_pos + rect->width > canvasWidth) rect->width = canvasWidth - rect->x_pos;
        if (rect->y_pos + rect->height > canvasHeight) rect->height = canvasHeight - rect->y_pos;
        rect->setPasted();
        rect->cellIndex = k;
    }
}
