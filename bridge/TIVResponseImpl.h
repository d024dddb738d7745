// The bridge's answer to the engine and the object behind a collage handle:
// owns the collage's engine interface and global references to everything of
// the host the collage uses — its service object, its canvas and its decoded
// photos — so that several collages in one process each keep their own and a
// host that drops its references cannot free memory the engine still draws
// into or reads. Creates the host canvas on response 1, sends the placement
// records and tells the service object every response code. Its TIVResponseN
// runs on the engine's worker thread; on response 3 it deletes itself, and the
// references go with it.
#pragma once

#include <jni.h>

#include <mutex>
#include <vector>

#include "core/Obj.h"
#include "core/TIVResponse.h"

class TIVBuffer;
class TIVCollectionUtility;
class TIVConfig;
class TIVEngineIntf;

class TIVResponseImpl : public TIVResponse, public Obj {
public:
    TIVResponseImpl();
    TIVResponseImpl(const char* file, int line);   // debugging position, ignored
    ~TIVResponseImpl() override;

    TIVResponseImpl(const TIVResponseImpl&) = delete;
    TIVResponseImpl& operator=(const TIVResponseImpl&) = delete;

    // The collage of a host call's context (the engine passes the collage's
    // response object); null when there is none.
    static TIVResponseImpl* OfContext(void* context);

    // Takes a global reference to the collage's service object.
    void AdoptService(JNIEnv* env, jobject service);
    jobject Service() const { return m_service; }
    // Keeps a decoded photo's host object alive until the collage ends.
    void KeepDecoded(JNIEnv* env, jobject photo);

    int InitCollage(TIVConfig* config);
    void TIVResponseN(int code, void* data) override;

    TIVEngineIntf* m_pEngineIntf;
    TIVConfig* m_pTIVConfig;
    int m_nHandle;   // this object's id in the handle table

private:
    void AnswerWithList(int code, TIVCollectionUtility* list, bool needsCanvas);
    void AdoptEngineConfig();
    bool MakeCanvas();
    void ReleaseCanvas(JNIEnv* env);
    void ReleaseReferences();

    jobject m_service;        // global reference to the service object
    TIVBuffer* m_pCanvas;     // wrapper around the host canvas made by createOutputBuffer
    jobject m_canvasObject;   // global reference to the Savedbuffer behind m_pCanvas
    std::mutex m_decodedLock;
    std::vector<jobject> m_decoded;   // global references to the decoded photos
};

// Creates the host canvas for `config` through `service` and stores its wrapper
// as key 13 (and in `created`, with a new global reference to the Savedbuffer
// in `object`). 1 on success, 0 on failure.
int createOutputBuffer(TIVConfig* config, jobject service, TIVBuffer** created, jobject* object);
// Sends the placement records to `service`; releases the list in every case.
int JNI_SendImageList(jobject service, TIVCollectionUtility* list, TIVConfig* config);
bool JNI_Response(jobject service, int code);
