/*
 * Sorts response codes by whether they carry a placement list, and hands the release of such a
 * list to the engine.
 */
#include "PlacementList.h"

#include "core/TIVCollectionUtility.h"
#include "core/TIVResponse.h"
#include "model/TivROIInfo.h"

bool CarriesPlacementList(int code) {
    switch (code) {
        case TIV_RESPONSE_CREATE_COLLAGE_DONE:
        case TIV_RESPONSE_ROI_SWAPPING_DONE:
        case TIV_RESPONSE_ROI_REPLACE_DONE:
        case TIV_RESPONSE_ADD_IMAGE_DONE:
        case TIV_RESPONSE_DELETE_IMAGE_DONE:
        case TIV_RESPONSE_LOAD_ROI_INFO_DONE:
        case TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE:
        case TIV_RESPONSE_LOAD_ROI_INFO_WO_BUFFER_DONE:
            return true;
        // A code not named above counts as carrying no list, so a new list-bearing response has to
        // be added here.
        default:
            return false;
    }
}

void ReleasePlacementList(TIVCollectionUtility* list) { TIVReleasePlacementList(list); }
