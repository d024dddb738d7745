// The host services of the Java application: decoding, face detection and
// orientation through the methods of the service object of the collage that
// asks (the call's context is the collage's response object). Installed as the
// engine's host services when the library is loaded; called on engine threads,
// each call attaching itself to the virtual machine. A decoded photo's host
// object is kept by its collage until the collage ends.
#pragma once

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "pixel/TIVHostServices.h"

TIVBuffer* JNI_DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format);
TIVCollectionUtility* JNI_FaceDetect(TIVBuffer* image, const char* path, void* context);
int JNI_GetImageOrientation(const char* path, int key, void* context);

class TIVJniHostServices : public TIVHostServices {
public:
    TIVBuffer* DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) override;
    TIVCollectionUtility* FaceDetect(TIVBuffer* image, const char* path, void* context) override;
    int GetImageOrientation(const char* path, int key, void* context) override;
};
