// The host services of the Java application: decoding, face detection and
// orientation through the service object's methods. Installed as the engine's
// host services when the library is loaded; called on engine threads, each
// call attaching itself to the virtual machine.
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
