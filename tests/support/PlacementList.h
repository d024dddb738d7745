// Helpers for the placement lists the engine hands to its host with some
// responses: which codes carry one, and how the receiver releases it.
#pragma once

#include <memory>

class TIVCollectionUtility;

// True for the response codes whose data is a placement list.
bool CarriesPlacementList(int code);
// Releases every record's face list, the records and the list; null is ignored.
void ReleasePlacementList(TIVCollectionUtility* list);

struct PlacementListDeleter {
    void operator()(TIVCollectionUtility* list) const { ReleasePlacementList(list); }
};
using PlacementListPtr = std::unique_ptr<TIVCollectionUtility, PlacementListDeleter>;
