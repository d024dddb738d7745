// The callback through which a host receives every engine result: a numbered response and
// data that the receiver then owns. Called on the engine's worker thread, so an
// implementation must never wait for that worker inside it.
#pragma once

enum e_TIVEventResponseType {
    TIV_RESPONSE_INIT_COLLAGE_DONE = 1,
    TIV_RESPONSE_CREATE_COLLAGE_DONE = 2,
    TIV_RESPONSE_EVENT_DEINIT_DONE = 3,
    TIV_RESPONSE_ROI_PLACEMENT_DONE = 4,
    TIV_RESPONSE_GENERIC_ERROR = 6,
    TIV_RESPONSE_STITCHING_FAILED = 7,
    TIV_RESPONSE_ROI_SWAPPING_DONE = 8,
    TIV_RESPONSE_ROI_TRANSLATION_DONE = 9,
    TIV_RESPONSE_ROI_RESIZE_DONE = 10,
    TIV_RESPONSE_ROI_REPLACE_DONE = 11,
    TIV_RESPONSE_ADD_IMAGE_DONE = 12,
    TIV_RESPONSE_DELETE_IMAGE_DONE = 13,
    TIV_RESPONSE_SAVE_ROI_INFO_DONE = 14,
    TIV_RESPONSE_LOAD_ROI_INFO_DONE = 15,
    TIV_RESPONSE_EDITING_OPERATION_FAILED = 16,
    TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE = 17,
    TIV_RESPONSE_LOAD_ROI_INFO_WO_BUFFER_DONE = 18,
};

class TIVResponse {
public:
    // `code` is an e_TIVEventResponseType; `data` is null or a placement list
    // (TIVCollectionUtility of TivROIInfo) that the receiver now owns.
    virtual void TIVResponseN(int code, void* data) = 0;

protected:
    ~TIVResponse() = default;   // hosts own their implementations; never deleted through this type
};
