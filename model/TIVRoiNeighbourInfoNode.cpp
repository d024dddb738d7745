/*
 * Sorts overlap records by descending dir; equal directions compare false both ways.
 */
#include "model/TIVRoiNeighbourInfoNode.h"

bool TIVRoiNeighbourInfoNode::neightbourDirectionComparer(Obj* a, Obj* b) {
    return static_cast<TIVRoiNeighbourInfoNode*>(a)->dir > static_cast<TIVRoiNeighbourInfoNode*>(b)->dir;
}
