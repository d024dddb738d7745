// The bridge's answer to the engine and the object behind a collage handle:
// owns the collage's engine interface, creates the host canvas on response 1,
// sends the placement records and tells the host every response code. Its
// TIVResponseN runs on the engine's worker thread; on response 3 it deletes
// itself.
#pragma once

#include <jni.h>

#include "core/Obj.h"
#include "engine/TIVResponse.h"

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

    int InitCollage(TIVConfig* config);
    void TIVResponseN(int code, void* data) override;

    TIVEngineIntf* m_pEngineIntf;
    TIVConfig* m_pTIVConfig;
    int m_nHandle;   // this object's id in the handle table

private:
    void AnswerWithList(int code, TIVCollectionUtility* list, bool needsCanvas);
    void AdoptEngineConfig();
    void ReleaseCanvas();

    TIVBuffer* m_pCanvas;   // wrapper around the host canvas made by createOutputBuffer
};

// Creates the host canvas for `config` and stores its wrapper as key 13 (and in
// `created` when given). 1 on success, 0 on failure.
int createOutputBuffer(TIVConfig* config, TIVBuffer** created = nullptr);
// Sends the placement records to the host; releases the list in every case.
int JNI_SendImageList(void* unused, TIVCollectionUtility* list, TIVConfig* config);
bool JNI_Response(int code);
