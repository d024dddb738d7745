// Finds the collage-info block in a file (at its end, or before a maker trailer)
// and rebuilds from it a configuration and a model without decoded pixels.
// Every count and length is checked against the bytes the block holds, so a
// damaged block is refused whole and never read past. Owns what it built until
// a caller takes it; one thread at a time.
#pragma once

class TIVConfig;
class TIVIOUtility;
class TIVImageAnalysisInfo;

class TIVCollageInfoReader {
public:
    TIVCollageInfoReader();
    ~TIVCollageInfoReader();

    TIVCollageInfoReader(const TIVCollageInfoReader&) = delete;
    TIVCollageInfoReader& operator=(const TIVCollageInfoReader&) = delete;

    // 1 when a block was found and read whole; -2 when the file cannot be
    // opened, holds no block, or its block is malformed (nothing is kept).
    // Each image of the model takes the rotation of its file's saved angle.
    int TIVLoad(const char* path);

    // The results of the latest successful load, handed over once; null
    // otherwise. The model's image, cell and component lists go with it.
    TIVConfig* TakeConfig();
    TIVImageAnalysisInfo* TakeModel();

    // Releases a model without decoded pixels, such as one taken from a
    // reader, with its three lists; does nothing for null.
    static void TIVDeleteModel(TIVImageAnalysisInfo* model);

private:
    // Positions `file` at the first byte of its block and gives the block's
    // length without its footer; 1, or -2 when there is no usable block.
    static int LocateBlock(TIVIOUtility& file, long* length);
    int ReadBlock(TIVIOUtility& file, long length);
    void Release();

    TIVConfig* m_pConfig;
    TIVImageAnalysisInfo* m_pModel;
};
