/*
 * Counts faces through the host and discards image wrappers without touching their pixels.
 */
#include "BenchFaces.h"

#include "core/TIVCollectionUtility.h"

int CountFaces(TIVNativeHost& host, TIVBuffer* image) {
    TIVCollectionUtility* found = host.FaceDetect(image, nullptr, nullptr);
    // An empty list gives 0, a null one -1.
    const int faces = found ? found->TIVGetCount() : -1;
    if (found) found->TIVRemoveAll();
    delete found;
    return faces;
}

void ForgetImage(TIVBuffer* image) {
    image->SetBufferPointer(nullptr);
    delete image;
}
